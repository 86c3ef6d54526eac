#include "app/status_window.h"

#include "language/language_menu.h"

#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

using Kind = StatusEntry::Kind;

}  // namespace

StatusWindow::StatusWindow(StatusTargets targets, QWidget* parent)
    : QWidget(parent), targets_(std::move(targets)), column_(new QVBoxLayout(this)) {
  setWindowTitle(QStringLiteral("Zantovel"));
  column_->setSizeConstraint(QLayout::SetFixedSize);
  // A button's own key goes whenever its text is set; this one stays.
  auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
  connect(quit, &QShortcut::activated, targets_.receiver, [run = targets_.run] { run(StatusEntry::Action::quit); });
}

QWidget* StatusWindow::make(const StatusEntry& entry) {
  switch (entry.kind) {
    case Kind::label: {
      // Read off to the phone (the code) and copied: plain text in the
      // palette's own colour, where a menu would grey it out.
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
