#include "app/menu_readout.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionMenuItem>

namespace {

// The line, drawn by the style as an enabled entry that is not under the
// pointer, so it stands where the menu's other entries stand and reads as they do.
class ReadoutLine final : public QWidget {
public:
  ReadoutLine(QAction* action, QWidget* parent) : QWidget(parent), action_(action) {
    setFocusPolicy(Qt::NoFocus);
    QObject::connect(action, &QAction::changed, this, [this] {
      updateGeometry();
      update();
    });
  }

  QSize sizeHint() const override {
    const QStyleOptionMenuItem option = look();
    const QSize text(fontMetrics().horizontalAdvance(option.text), fontMetrics().height());
    return style()->sizeFromContents(QStyle::CT_MenuItem, &option, text, this);
  }

protected:
  // Taken here, so the menu neither closes nor runs anything.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QStyleOptionMenuItem option = look();
    style()->drawControl(QStyle::CE_MenuItem, &option, &painter, this);
  }

private:
  QStyleOptionMenuItem look() const {
    QStyleOptionMenuItem option;
    option.initFrom(this);
    option.state = QStyle::State_Enabled;
    option.menuItemType = QStyleOptionMenuItem::Normal;
    option.checkType = QStyleOptionMenuItem::NotCheckable;
    // The style reads "&&" as a plain "&", as in the menu's other entries.
    option.text = action_->text();
    option.font = font();
    option.maxIconWidth = 0;
    option.reservedShortcutWidth = 0;
    option.menuRect = parentWidget() ? parentWidget()->rect() : rect();
    return option;
  }

  QAction* action_;
};

}  // namespace

MenuReadout::MenuReadout(QObject* parent) : QWidgetAction(parent) {}

QWidget* MenuReadout::createWidget(QWidget* parent) {
  if (!qobject_cast<QMenu*>(parent)) return nullptr;
  return new ReadoutLine(this, parent);
}
