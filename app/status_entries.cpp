/*
 * Turns the link's current fields into a list of entries and brings a QMenu to that list. build()
 * yields the same twelve kinds in the same order whatever the fields hold; only texts differ.
 * fill() makes all items anew and stamps each with its kind, and update() compares those stamps
 * before it changes anything in place, so a menu has to go through fill() first.
 */
#include "app/status_entries.h"

#include "app/menu_readout.h"
#include "language/language_menu.h"
#include "language/tongue.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace {

using Kind = StatusEntry::Kind;
using Action = StatusEntry::Action;

// Goes from the most telling state to the least: one client without a name gives "Connected", and
// `visible` counts only while no client is there.
QString statusLine(const StatusFields& f) {
  if (f.clients >= 1 && !f.phoneName.isEmpty()) return F(QStringLiteral("Verbunden mit %@"), f.phoneName);
  if (f.clients >= 1) return L(QStringLiteral("Verbunden"), QStringLiteral("Connected"));
  if (f.visible) return L(QStringLiteral("Bereit über Bluetooth"), QStringLiteral("Ready over Bluetooth"));
  return L(QStringLiteral("Bluetooth wird gestartet"), QStringLiteral("Starting Bluetooth"));
}

StatusEntry label(const QString& text) { return {Kind::label, text, false, Action::none}; }
StatusEntry readout(const QString& text) { return {Kind::readout, text, true, Action::none}; }
StatusEntry separator() { return {Kind::separator, QString(), true, Action::none}; }
StatusEntry action(const QString& text, Action a) { return {Kind::action, text, true, a}; }

// Each item remembers the kind of entry it was made for.
constexpr char kKind[] = "statusKind";

bool sameKinds(const QList<QAction*>& items, const std::vector<StatusEntry>& entries) {
  if (items.size() != qsizetype(entries.size())) return false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // An item without the stamp has to be caught by isValid(): its empty QVariant would read as 0,
    // which is the value of Kind::label.
    const QVariant kind = items[qsizetype(i)]->property(kKind);
    if (!kind.isValid() || kind.toInt() != int(entries[i].kind)) return false;
  }
  return true;
}

QAction* addItem(QMenu* menu, const StatusEntry& entry, const StatusTargets& targets) {
  switch (entry.kind) {
    case Kind::separator:
      return menu->addSeparator();
    case Kind::languages:
      // addMenu() does not take ownership of the submenu; it returns the submenu's own action,
      // through which fill() later finds the submenu to delete it.
      return menu->addMenu(languageMenu(targets.receiver, targets.choose, menu));
    case Kind::readout: {
      auto* line = new MenuReadout(menu);
      line->setText(StatusEntries::menuText(entry.text));
      menu->addAction(line);
      return line;
    }
    case Kind::label:
    case Kind::action:
      break;
  }
  QAction* item = menu->addAction(StatusEntries::menuText(entry.text));
  if (entry.kind == Kind::action) {
    // `run` and the action are copied, as `targets` and `entry` may be gone when the item is
    // clicked; the receiver as context ends the connection with it.
    QObject::connect(item, &QAction::triggered, targets.receiver, [run = targets.run, a = entry.action] { run(a); });
  }
  if (entry.action == Action::quit) {
    item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    item->setShortcutContext(Qt::ApplicationShortcut);
  }
  return item;
}

}  // namespace

std::vector<StatusEntry> StatusEntries::build(const StatusFields& f) {
  return {
      label(statusLine(f)),
      separator(),
      readout(F(QStringLiteral("Koppelcode %@"), f.code)),
      action(L(QStringLiteral("Code erneuern"), QStringLiteral("New code")), Action::renew),
      action(L(QStringLiteral("Kopplungen lösen"), QStringLiteral("Forget phones")), Action::forget),
      action(L(QStringLiteral("Programme zuordnen"), QStringLiteral("Assign programs")), Action::assignPrograms),
      action(L(QStringLiteral("Widgets"), QStringLiteral("Widgets")), Action::showWidgets),
      separator(),
      action(L(QStringLiteral("Freigabe öffnen"), QStringLiteral("Open permission")), Action::access),
      {Kind::languages, Tongue::t(QStringLiteral("Sprache")), true, Action::none},
      action(QStringLiteral("Support"), Action::support),
      action(L(QStringLiteral("Beenden"), QStringLiteral("Quit")), Action::quit),
  };
}

// A phone called "A & B" becomes "A && B". item->text() returns this doubled form, so update()
// compares against it and not against the plain text.
QString StatusEntries::menuText(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

void StatusEntries::fill(QMenu* menu, const std::vector<StatusEntry>& entries, const StatusTargets& targets) {
  // actions() returns a copy of the list, so removing items does not disturb the loop. Deletion
  // waits for the event loop, because choosing a language can lead here while the chosen item is
  // still in use.
  for (QAction* old : menu->actions()) {
    menu->removeAction(old);
    if (QMenu* sub = old->menu()) sub->deleteLater();
    old->deleteLater();
  }
  for (const StatusEntry& entry : entries) {
    QAction* item = addItem(menu, entry, targets);
    item->setProperty(kKind, int(entry.kind));
    item->setEnabled(entry.enabled);
  }
}

bool StatusEntries::update(QMenu* menu, const std::vector<StatusEntry>& entries) {
  const QList<QAction*> items = menu->actions();
  // Checked as a whole before the first change, so a refusal leaves the menu untouched for a later
  // fill().
  if (!sameKinds(items, entries)) return false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // A new text on a readout raises QAction::changed, which makes its drawn line measure and
    // paint itself again.
    QAction* item = items[qsizetype(i)];
    const StatusEntry& entry = entries[i];
    // Only real changes, so that the panel hears of nothing else.
    if (entry.kind == Kind::languages) refreshLanguageMenu(item->menu());
    else if (entry.kind != Kind::separator && item->text() != menuText(entry.text)) item->setText(menuText(entry.text));
    if (item->isEnabled() != entry.enabled) item->setEnabled(entry.enabled);
  }
  return true;
}
