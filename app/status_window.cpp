#include "app/status_window.h"

#include "language/language_menu.h"

#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

namespace {

using Kind = StatusEntry::Kind;

const QString kTitle = QStringLiteral("Zantovel");
// Room a title bar takes beside a centred title: up to three buttons on
// either side, each about two lines of text wide; and the title's own font,
// which window managers draw bold and often larger.
constexpr int kTitleButtons = 6;
constexpr double kTitleScale = 1.25;
// Between a button's text and its edges, besides the style's own padding.
constexpr int kTextMargin = 12;
const QKeySequence kQuitKey(Qt::CTRL | Qt::Key_Q);

// How wide the window must be for the window manager to show its title whole.
int titleRoom(const QWidget& window) {
  QFont font = window.font();
  font.setBold(true);
  if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * kTitleScale);
  else font.setPixelSize(int(font.pixelSize() * kTitleScale));
  const QFontMetrics title(font);
  return title.horizontalAdvance(kTitle) + kTitleButtons * 2 * window.fontMetrics().height();
}

// The least width at which `button` keeps a margin around its text.
int roomFor(const QPushButton& button) {
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = button.text();
  if (button.menu()) option.features |= QStyleOptionButton::HasMenu;
  const QSize text(button.fontMetrics().horizontalAdvance(button.text()) + 2 * kTextMargin, button.fontMetrics().height());
  return button.style()->sizeFromContents(QStyle::CT_PushButton, &option, text, &button).width();
}

}  // namespace

StatusWindow::StatusWindow(StatusTargets targets, QWidget* parent)
    : QWidget(parent), targets_(std::move(targets)), column_(new QVBoxLayout(this)) {
  setWindowTitle(kTitle);
  // As big as its contents and no bigger: the size hints say so to every
  // window manager (minimum = maximum), and the flags ask for no maximise
  // button, which some draw even for such a window.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  column_->setSizeConstraint(QLayout::SetFixedSize);
  column_->addStrut(titleRoom(*this));
  // A button's own key goes whenever its text is set; this one stays.
  auto* quit = new QShortcut(kQuitKey, this);
  connect(quit, &QShortcut::activated, targets_.receiver, [run = targets_.run] { run(StatusEntry::Action::quit); });
}

QWidget* StatusWindow::make(const StatusEntry& entry) {
  switch (entry.kind) {
    case Kind::label:
    case Kind::readout: {
      // Read off to the phone (the code) and copied: plain text in the
      // palette's own colour, never greyed out as a menu's status line is.
      auto* line = new QLabel(this);
      line->setTextFormat(Qt::PlainText);
      line->setTextInteractionFlags(Qt::TextSelectableByMouse);
      return line;
    }
    case Kind::separator: {
      auto* rule = new QFrame(this);
      rule->setFrameShape(QFrame::HLine);
      rule->setFrameShadow(QFrame::Sunken);
      return rule;
    }
    case Kind::languages: {
      auto* button = new QPushButton(this);
      button->setMenu(languageMenu(targets_.receiver, targets_.choose, button));
      return button;
    }
    case Kind::action:
      break;
  }
  auto* button = new QPushButton(this);
  connect(button, &QPushButton::clicked, targets_.receiver, [run = targets_.run, a = entry.action] { run(a); });
  // The window's key for it, which a button cannot show beside its text.
  if (entry.action == StatusEntry::Action::quit) button->setToolTip(kQuitKey.toString(QKeySequence::NativeText));
  return button;
}

void StatusWindow::change(QWidget* widget, const StatusEntry& entry) {
  if (auto* line = qobject_cast<QLabel*>(widget)) {
    if (line->text() != entry.text) line->setText(entry.text);
    return;
  } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
    // A button's text marks mnemonics with "&", as a menu's does.
    const QString text = StatusEntries::menuText(entry.text);
    if (button->text() != text) button->setText(text);
    if (entry.kind == Kind::languages) refreshLanguageMenu(button->menu());
    button->setMinimumWidth(roomFor(*button));
  }
  if (widget->isEnabled() != entry.enabled) widget->setEnabled(entry.enabled);
}

void StatusWindow::showEntries(const std::vector<StatusEntry>& entries) {
  std::vector<std::pair<Kind, StatusEntry::Action>> kinds;
  for (const StatusEntry& entry : entries) kinds.emplace_back(entry.kind, entry.action);
  if (kinds != kinds_) {
    for (QWidget* old : widgets_) {
      column_->removeWidget(old);
      old->hide();
      old->deleteLater();
    }
    widgets_.clear();
    for (const StatusEntry& entry : entries) {
      widgets_.push_back(make(entry));
      column_->addWidget(widgets_.back());
    }
    kinds_ = kinds;
  }
  for (std::size_t i = 0; i < entries.size(); ++i) change(widgets_[i], entries[i]);
}

QWidget* StatusWindow::widgetAt(std::size_t index) const {
  return index < widgets_.size() ? widgets_[index] : nullptr;
}
