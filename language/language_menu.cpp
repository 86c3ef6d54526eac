/*
 * Builds the language submenu once and later updates it in place: each entry carries its choice id
 * as data, which the refresh reads back to set the mark.
 */
#include "language/language_menu.h"

#include "language/tongue.h"

#include <QAction>
#include <QMenu>

QMenu* languageMenu(QObject* receiver, std::function<void(QAction* sender)> choose, QWidget* parent) {
  auto* menu = new QMenu(parent);
  for (const auto& choice : Tongue::choices()) {
    QAction* entry = menu->addAction(choice.name);
    entry->setData(choice.id);
    entry->setCheckable(true);
    // The signal carries only a checked flag, so the lambda captures the entry to tell choose
    // which one was picked.
    QObject::connect(entry, &QAction::triggered, receiver, [entry, choose] { choose(entry); });
  }
  refreshLanguageMenu(menu);
  return menu;
}

void refreshLanguageMenu(QMenu* menu) {
  if (!menu) return;
  const QString title = Tongue::t(QStringLiteral("Sprache"));
  if (menu->title() != title) menu->setTitle(title);
  // The mark follows the stored choice, not the language it resolves to.
  const QString current = Tongue::code();
  for (QAction* entry : menu->actions()) {
    const QString id = entry->data().toString();
    if (id == QLatin1String("system")) {
      const QString text = Tongue::t(QStringLiteral("Systemsprache"));
      if (entry->text() != text) entry->setText(text);
    }
    // setChecked emits toggled, not triggered, so a refresh never runs choose.
    if (entry->isChecked() != (id == current)) entry->setChecked(id == current);
  }
}
