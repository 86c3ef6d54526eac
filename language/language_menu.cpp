#include "language/language_menu.h"

#include "language/tongue.h"

#include <QAction>
#include <QMenu>

QMenu* languageMenu(QObject* receiver, std::function<void(QAction* sender)> choose, QWidget* parent) {
  auto* menu = new QMenu(Tongue::t(QStringLiteral("Sprache")), parent);
  // The mark follows the stored choice, not the language it resolves to.
  const QString current = Tongue::code();
  for (const auto& choice : Tongue::choices()) {
    const bool system = choice.id == QLatin1String("system");
    QAction* entry = menu->addAction(system ? Tongue::t(QStringLiteral("Systemsprache")) : choice.name);
    entry->setData(choice.id);
    entry->setCheckable(true);
    entry->setChecked(choice.id == current);
    QObject::connect(entry, &QAction::triggered, receiver, [entry, choose] { choose(entry); });
  }
  return menu;
}
