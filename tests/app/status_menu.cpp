/*
 * Plays the panel's side of a status item over D-Bus, with blocking calls on one connection. The
 * constructor settles which service and object to address; property reads go there, while menu
 * calls first ask the item for its `Menu` path. Nothing read is cached, so a layout is a snapshot,
 * and the ids to click come from one read earlier.
 */
#include "tests/app/status_menu.h"

#include "tests/support/spin.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace {

const QString kItem = QStringLiteral("org.kde.StatusNotifierItem");
const QString kMenu = QStringLiteral("com.canonical.dbusmenu");

}  // namespace

// Looks at direct children only and returns the first match, or null. The pointer leads into this
// entry's own `children`, so it dangles once that tree is reassigned or destroyed.
const StatusMenu::Entry* StatusMenu::Entry::find(const QString& text) const {
  for (const Entry& child : children)
    if (child.label() == text) return &child;
  return nullptr;
}

StatusMenu::StatusMenu(QDBusConnection bus, const QString& item) : bus_(std::move(bus)) {
  const qsizetype slash = item.indexOf(QLatin1Char('/'));
  service_ = slash < 0 ? item : item.left(slash);
  // The slash stays with the path, as object paths must begin with one: ":1.7/Item" gives ":1.7"
  // and "/Item", while a bare ":1.7" gets the default path.
  path_ = slash < 0 ? QStringLiteral("/StatusNotifierItem") : item.mid(slash);
}

StatusMenu::Entry StatusMenu::parse(const QDBusArgument& argument) {
  Entry entry;
  argument.beginStructure();
  argument >> entry.id >> entry.properties;
  argument.beginArray();
  while (!argument.atEnd()) {
    QDBusVariant child;
    argument >> child;
    // Each child arrives wrapped in a variant, so it is unwrapped before the same structure is
    // read one level down.
    entry.children.push_back(parse(qvariant_cast<QDBusArgument>(child.variant())));
  }
  argument.endArray();
  argument.endStructure();
  return entry;
}

QVariant StatusMenu::property(const QString& name) const {
  QDBusMessage call = QDBusMessage::createMethodCall(service_, path_, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("Get"));
  call << kItem << name;
  const QDBusMessage reply = bus_.call(call);
  // A failed call gives an invalid QVariant, which converts to an empty string or false.
  if (reply.type() != QDBusMessage::ReplyMessage) return {};
  return qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant();
}

QDBusMessage StatusMenu::callItem(const QString& method, const QVariantList& args) const {
  QDBusMessage call = QDBusMessage::createMethodCall(service_, path_, kItem, method);
  call.setArguments(args);
  return bus_.call(call);
}

QDBusMessage StatusMenu::allProperties() const {
  QDBusMessage call = QDBusMessage::createMethodCall(service_, path_, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("GetAll"));
  call << kItem;
  return bus_.call(call);
}

QString StatusMenu::introspection() const {
  const QDBusMessage call = QDBusMessage::createMethodCall(
      service_, path_, QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
  return bus_.call(call).arguments().value(0).toString();
}

QString StatusMenu::menuPath() const {
  return qvariant_cast<QDBusObjectPath>(property(QStringLiteral("Menu"))).path();
}

StatusMenu::Entry StatusMenu::layout() const {
  QDBusMessage call = QDBusMessage::createMethodCall(service_, menuPath(), kMenu, QStringLiteral("GetLayout"));
  // Parent 0 is the root, depth -1 takes in all levels, and an empty name list asks for all
  // properties.
  call << 0 << -1 << QStringList();
  const QDBusMessage reply = bus_.call(call);
  // The reply holds the revision first and the tree second.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) return {};
  return parse(qvariant_cast<QDBusArgument>(reply.arguments().at(1)));
}

StatusMenu::Entry StatusMenu::showing(const QString& status) const {
  Entry menu;
  // The result is dropped: after a timeout the last layout read is returned, so callers must check
  // it themselves.
  spinUntil([&] {
    menu = layout();
    return !menu.children.empty() && menu.children.front().label() == status && menu.children.size() > 2 &&
           !menu.children[2].label().contains(QLatin1String("------"));
  }, 60);
  return menu;
}

void StatusMenu::aboutToShow(int id) const {
  QDBusMessage about = QDBusMessage::createMethodCall(service_, menuPath(), kMenu, QStringLiteral("AboutToShow"));
  about << id;
  bus_.call(about);
}

void StatusMenu::click(int id) const {
  aboutToShow(id);
  QDBusMessage event = QDBusMessage::createMethodCall(service_, menuPath(), kMenu, QStringLiteral("Event"));
  // The last argument must be unsigned, as the protocol's timestamp is a uint32.
  event << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
  bus_.call(event);
}
