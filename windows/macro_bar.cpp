/*
 * Shows a title and one checkable button per DeskMacro, and reports clicks through onToggle with
 * the macro's id and new state. The constructor creates the widgets, and applyLanguage() fills in
 * texts and icons and must run again after a language change. place() measures the widgets and
 * sets the frames that WindowLayout::macroBar() computes, since the bar has no Qt layout.
 */
#include "windows/macro_bar.h"

#include "language/tongue.h"
#include "windows/window_layout.h"

#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

MacroBar::MacroBar(QWidget* parent) : QWidget(parent), title_(new QLabel(this)) {
  // The bar places its buttons left to right in every language.
  setLayoutDirection(Qt::LeftToRight);
  title_->setTextFormat(Qt::PlainText);
  QFont font = title_->font();
  font.setPixelSize(13);
  font.setWeight(QFont::DemiBold);
  title_->setFont(font);
  title_->setForegroundRole(QPalette::PlaceholderText);
  // Absolute: a label turns the alignment of right-to-left text round, which
  // would push an Arabic title against the first button.
  title_->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
  for (const DeskMacro& macro : DeskMacro::allCases()) {
    auto* button = new QPushButton(this);
    button->setCheckable(true);
    // The object name carries the macro's id to toggled(), which reports nothing for a button
    // whose name is empty.
    button->setObjectName(macro.id());
    QFont small = button->font();
    small.setPixelSize(12);
    button->setFont(small);
    // clicked comes from the user's action, not from setChecked(), so code can set a button's
    // state without setting off onToggle. The button has already flipped by then, so isChecked()
    // is the new state.
    connect(button, &QPushButton::clicked, this, [this, button] { toggled(button); });
    buttons_.emplace_back(macro, button);
  }
  applyLanguage();
}

void MacroBar::applyLanguage() {
  title_->setText(L(QStringLiteral("Makros"), QStringLiteral("Macros")));
  for (auto& [macro, button] : buttons_) {
    button->setText(macro.title());
    // Asked for at 26, twice the 13 it is shown at. A macro without an icon gets an empty one,
    // which clears any earlier icon.
    const std::optional<QImage> icon = macro.icon(26);
    button->setIcon(icon ? QIcon(QPixmap::fromImage(*icon)) : QIcon());
    button->setIconSize(QSize(13, 13));
  }
  // New texts change the widths the buttons need.
  place();
}

void MacroBar::toggled(QPushButton* button) {
  if (button->objectName().isEmpty()) return;
  if (onToggle) onToggle(button->objectName(), button->isChecked());
}

void MacroBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

bool MacroBar::event(QEvent* event) {
  // Sent when a button's size hint changes, for example through a new text or font.
  if (event->type() == QEvent::LayoutRequest) place();
  return QWidget::event(event);
}

void MacroBar::place() {
  std::vector<double> fits;
  // Widths, frames and buttons_ share one index, so the order must stay the same through the whole
  // method.
  for (const auto& entry : buttons_) fits.push_back(entry.second->sizeHint().width());
  const double titleFit = title_->fontMetrics().horizontalAdvance(title_->text());
  const auto frames = WindowLayout::macroBar(width(), height(), titleFit, fits);
  title_->setGeometry(frames.title.toRect());
  for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i].second->setGeometry(frames.buttons[i].toRect());
}
