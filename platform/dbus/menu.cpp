/*
 * Exports a QMenu on D-Bus as com.canonical.dbusmenu, so that a panel can draw it and report what
 * the user does. answer() takes the calls, finds entries by number and reads their state from the
 * live actions. Walking the menus for a layout hands out the numbers and puts an event filter on
 * each menu visited. Later changes reach that filter, are collected, and leave as signals from
 * flush(). Number 0 stands for the root menu, which has no action of its own.
 */
#include "platform/dbus/menu.h"

#include <QAction>
#include <QActionEvent>
#include <QActionGroup>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QMenu>

namespace dbus_menu {

// One entry's properties, as GetGroupProperties and ItemsPropertiesUpdated carry them.
struct Properties {
  int id = 0;
  QVariantMap values;
};
// The properties an entry no longer has.
struct Removed {
  int id = 0;
  QStringList names;
};

// The order of the fields fixes the D-Bus signature, here (ia{sv}); reading has to follow the same
// order.
QDBusArgument& operator<<(QDBusArgument& out, const Properties& p) {
  out.beginStructure();
  out << p.id << p.values;
  out.endStructure();
  return out;
}
// Never needed for sending alone, but qDBusRegisterMetaType() requires both directions.
const QDBusArgument& operator>>(const QDBusArgument& in, Properties& p) {
  in.beginStructure();
  in >> p.id >> p.values;
  in.endStructure();
  return in;
}
// Goes out as (ias), the element type of the second list in ItemsPropertiesUpdated.
QDBusArgument& operator<<(QDBusArgument& out, const Removed& r) {
  out.beginStructure();
  out << r.id << r.names;
  out.endStructure();
  return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, Removed& r) {
  in.beginStructure();
  in >> r.id >> r.names;
  in.endStructure();
  return in;
}

}  // namespace dbus_menu

// These macros specialize a Qt template and so must stand at global scope, outside the namespace.
Q_DECLARE_METATYPE(dbus_menu::Properties)
Q_DECLARE_METATYPE(dbus_menu::Removed)

namespace {

using dbus_menu::Properties;
using dbus_menu::Removed;

const QString kInterface = QStringLiteral("com.canonical.dbusmenu");

// QtDBus can only marshal a custom type once it is registered, and the lists count as types of
// their own. The static makes this happen once, however many menus are built.
void registerTypes() {
  static const bool done = [] {
    qDBusRegisterMetaType<Properties>();
    qDBusRegisterMetaType<QList<Properties>>();
    qDBusRegisterMetaType<Removed>();
    qDBusRegisterMetaType<QList<Removed>>();
    return true;
  }();
  (void)done;
}

// A menu title in the panels' convention: "_" marks the mnemonic, "__" is a
// plain "_", where Qt marks with "&" and "&&".
QString label(const QString& text) {
  // "&Open a_b && c" becomes "_Open a__b & c". The double ampersand is tested before the single
  // one, and ++i skips its second half; a lone "&" at the very end still becomes "_".
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char('_')) out += QStringLiteral("__");
    else if (c == QLatin1Char('&') && i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) out += text[++i];
    else if (c == QLatin1Char('&')) out += QLatin1Char('_');
    else out += c;
  }
  return out;
}

// Reads the action afresh at each call. A separator gets no label, and an enabled, visible entry
// gets neither of the last two properties, since the protocol takes both as true when absent.
QVariantMap entryProperties(QAction* action) {
  QVariantMap p;
  if (action->isSeparator()) {
    p.insert(QStringLiteral("type"), QStringLiteral("separator"));
  } else {
    p.insert(QStringLiteral("label"), label(action->text()));
    if (action->menu<QMenu*>()) p.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    if (action->isCheckable()) {
      // Only the look differs: entries of an exclusive group are drawn as radio buttons, other
      // checkable ones with a check mark.
      const bool radio = action->actionGroup() && action->actionGroup()->isExclusive();
      p.insert(QStringLiteral("toggle-type"), radio ? QStringLiteral("radio") : QStringLiteral("checkmark"));
      p.insert(QStringLiteral("toggle-state"), action->isChecked() ? 1 : 0);
    }
  }
  if (!action->isEnabled()) p.insert(QStringLiteral("enabled"), false);
  if (!action->isVisible()) p.insert(QStringLiteral("visible"), false);
  return p;
}

QString introspection() {
  return QStringLiteral(
      "<interface name=\"com.canonical.dbusmenu\">"
      "<property name=\"Version\" type=\"u\" access=\"read\"/>"
      "<property name=\"TextDirection\" type=\"s\" access=\"read\"/>"
      "<property name=\"Status\" type=\"s\" access=\"read\"/>"
      "<property name=\"IconThemePath\" type=\"as\" access=\"read\"/>"
      "<method name=\"GetLayout\"><arg type=\"i\" direction=\"in\"/><arg type=\"i\" direction=\"in\"/>"
      "<arg type=\"as\" direction=\"in\"/><arg type=\"u\" direction=\"out\"/><arg type=\"(ia{sv}av)\" direction=\"out\"/></method>"
      "<method name=\"GetGroupProperties\"><arg type=\"ai\" direction=\"in\"/><arg type=\"as\" direction=\"in\"/>"
      "<arg type=\"a(ia{sv})\" direction=\"out\"/></method>"
      "<method name=\"GetProperty\"><arg type=\"i\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
      "<arg type=\"v\" direction=\"out\"/></method>"
      "<method name=\"Event\"><arg type=\"i\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
      "<arg type=\"v\" direction=\"in\"/><arg type=\"u\" direction=\"in\"/></method>"
      "<method name=\"EventGroup\"><arg type=\"a(isvu)\" direction=\"in\"/><arg type=\"ai\" direction=\"out\"/></method>"
      "<method name=\"AboutToShow\"><arg type=\"i\" direction=\"in\"/><arg type=\"b\" direction=\"out\"/></method>"
      "<method name=\"AboutToShowGroup\"><arg type=\"ai\" direction=\"in\"/><arg type=\"ai\" direction=\"out\"/>"
      "<arg type=\"ai\" direction=\"out\"/></method>"
      "<signal name=\"ItemsPropertiesUpdated\"><arg type=\"a(ia{sv})\"/><arg type=\"a(ias)\"/></signal>"
      "<signal name=\"LayoutUpdated\"><arg type=\"u\"/><arg type=\"i\"/></signal>"
      "<signal name=\"ItemActivationRequested\"><arg type=\"i\"/><arg type=\"u\"/></signal>"
      "</interface>");
}

}  // namespace

DBusMenu::DBusMenu(QMenu* menu, QObject* parent)
    : DBusObject(parent), menu_(menu), bus_(QDBusConnection::sessionBus()) {
  registerTypes();
  // With an interval of 0 the timer fires once control is back in the event loop, so a burst of
  // changes made in one go leads to a single flush().
  flush_.setSingleShot(true);
  flush_.setInterval(0);
  connect(&flush_, &QTimer::timeout, this, &DBusMenu::flush);
}

DBusMenu::~DBusMenu() { withdraw(); }

// Any earlier registration is withdrawn first, so the menu sits on one path at most. path_ is set
// only on success: an empty path_ means "not published" to withdraw() and flush().
bool DBusMenu::publish(const QDBusConnection& bus, const QString& path) {
  withdraw();
  bus_ = bus;
  if (!bus_.registerVirtualObject(path, this, QDBusConnection::SingleNode)) return false;
  path_ = path;
  return true;
}

void DBusMenu::withdraw() {
  if (path_.isEmpty()) return;
  bus_.unregisterObject(path_);
  path_.clear();
}

// Gives an action its number on first sight and the same one from then on. Numbers are not handed
// out again after an action dies, so a late event from the panel cannot hit a different entry.
int DBusMenu::idOf(QAction* action) {
  const auto known = ids_.constFind(action);
  if (known != ids_.constEnd()) return *known;
  const int id = next_++;
  ids_.insert(action, id);
  actions_.insert(id, action);
  // By the time destroyed arrives the QAction part is gone; the pointer serves only as a key here
  // and must not be dereferenced.
  connect(action, &QObject::destroyed, this, [this, action, id] {
    ids_.remove(action);
    actions_.remove(id);
  });
  return id;
}

QAction* DBusMenu::actionOf(int id) const { return actions_.value(id).data(); }

// Null for an unknown number and for an entry without a submenu.
QMenu* DBusMenu::menuOf(int id) const {
  if (id == 0) return menu_.data();
  QAction* action = actionOf(id);
  return action ? action->menu<QMenu*>() : nullptr;
}

// Listing a menu also starts watching it. The set keeps the destroyed connection from being made
// again at each visit, and a menu that was never listed sends no changes to eventFilter().
QList<QAction*> DBusMenu::entriesOf(QMenu* menu) {
  if (!menu) return {};
  if (!watched_.contains(menu)) {
    watched_.insert(menu);
    menu->installEventFilter(this);
    connect(menu, &QObject::destroyed, this, [this, menu] { watched_.remove(menu); });
  }
  return menu->actions();
}

// The root's only property is that it has children; an unknown number gives an empty map.
QVariantMap DBusMenu::propertiesOf(int id) {
  if (id == 0) return {{QStringLiteral("children-display"), QStringLiteral("submenu")}};
  QAction* action = actionOf(id);
  return action ? entryProperties(action) : QVariantMap();
}

// Builds (ia{sv}av) recursively, each child wrapped in a variant. A negative depth is passed down
// unchanged and means no limit. With depth 1 the children are visited with depth 0, so they appear
// with their properties and an empty array of their own.
QVariant DBusMenu::layout(int id, int depth) {
  QDBusArgument out;
  out.beginStructure();
  out << id << propertiesOf(id);
  out.beginArray(QMetaType::fromType<QDBusVariant>());
  if (depth != 0) {
    for (QAction* child : entriesOf(menuOf(id)))
      out << QDBusVariant(layout(idOf(child), depth < 0 ? depth : depth - 1));
  }
  out.endArray();
  out.endStructure();
  return QVariant::fromValue(out);
}

// Numbers without a living action are left out, so the result can be shorter than the request.
QVariant DBusMenu::groupProperties(const QList<int>& ids) {
  QList<Properties> list;
  for (int id : ids)
    if (id == 0 || actionOf(id)) list.append({id, propertiesOf(id)});
  return QVariant::fromValue(list);
}

// Turns a panel event into what Qt would do itself. Clicks on disabled entries and on submenu
// titles are ignored, as are unknown kinds.
void DBusMenu::happened(int id, const QString& kind) {
  if (kind == QLatin1String("clicked")) {
    QAction* action = actionOf(id);
    if (!action || !action->isEnabled() || action->menu<QMenu*>()) return;
    // The panel has its answer before the entry acts (it may end the process).
    QMetaObject::invokeMethod(
        this, [entry = QPointer<QAction>(action)] {
          if (entry) entry->trigger();
        },
        Qt::QueuedConnection);
  } else if (kind == QLatin1String("opened")) {
    if (QMenu* menu = menuOf(id)) emit menu->aboutToShow();
  } else if (kind == QLatin1String("closed")) {
    if (QMenu* menu = menuOf(id)) emit menu->aboutToHide();
  }
}

// Lets slots that fill the menu on demand run. The answer false asks for no new fetch: entries
// they add or remove in a watched menu are announced by LayoutUpdated. A panel may send an
// "opened" event as well, so those slots must bear being called twice.
bool DBusMenu::aboutToShow(int id) {
  QMenu* menu = menuOf(id);
  if (!menu) return false;
  emit menu->aboutToShow();
  return false;
}

// Only takes note of the change and passes the event on, so the menu itself still handles it.
bool DBusMenu::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ActionAdded:
    case QEvent::ActionRemoved:
      layoutChanged_ = true;
      flush_.start();
      break;
    case QEvent::ActionChanged:
      changed(static_cast<QActionEvent*>(event)->action());
      break;
    default:
      break;
  }
  return QDBusVirtualObject::eventFilter(watched, event);
}

void DBusMenu::changed(QAction* action) {
  const auto known = ids_.constFind(action);
  // An action without a number has never been shown to the panel, so there is nothing to update.
  if (known == ids_.constEnd()) return;
  itemsChanged_.insert(*known);
  flush_.start();
}

void DBusMenu::flush() {
  // While unpublished there is nobody to tell; the notes are dropped, and a panel that comes later
  // fetches the whole layout.
  if (path_.isEmpty()) {
    layoutChanged_ = false;
    itemsChanged_.clear();
    return;
  }
  if (!itemsChanged_.isEmpty()) {
    // Copied out and cleared before sending, so that changes noted from here on count for the next
    // round. The set has already merged repeated changes to one entry.
    QList<int> ids(itemsChanged_.begin(), itemsChanged_.end());
    itemsChanged_.clear();
    QDBusMessage signal = QDBusMessage::createSignal(path_, kInterface, QStringLiteral("ItemsPropertiesUpdated"));
    signal << groupProperties(ids) << QVariant::fromValue(QList<Removed>());
    bus_.send(signal);
  }
  if (std::exchange(layoutChanged_, false)) {
    QDBusMessage signal = QDBusMessage::createSignal(path_, kInterface, QStringLiteral("LayoutUpdated"));
    // The revision goes up before it is sent: after 4, the signal carries 5 and so do later
    // GetLayout replies. The 0 names the root, so the panel reloads the whole tree.
    signal << ++revision_ << 0;
    bus_.send(signal);
  }
}

QString DBusMenu::introspect(const QString&) const { return introspection(); }

QVariantMap DBusMenu::properties() const {
  const bool rtl = QGuiApplication::layoutDirection() == Qt::RightToLeft;
  // The suffix matters: the introspection promises type "u", which needs an unsigned value.
  return {{QStringLiteral("Version"), 3u},
          {QStringLiteral("TextDirection"), rtl ? QStringLiteral("rtl") : QStringLiteral("ltr")},
          {QStringLiteral("Status"), QStringLiteral("normal")},
          {QStringLiteral("IconThemePath"), QStringList()}};
}

// Dispatches on member name and argument count together. A call without an interface is accepted,
// as D-Bus allows leaving it out; a foreign interface or an unmatched call yields a
// default-constructed message.
QDBusMessage DBusMenu::answer(const QDBusMessage& call) {
  const QList<QVariant> args = call.arguments();
  const QString member = call.member();
  if (!call.interface().isEmpty() && call.interface() != kInterface) return {};
  if (member == QLatin1String("GetLayout") && args.size() == 3) {
    const int parent = args[0].toInt();
    // Both lookups are needed: the root has a menu but no action, a plain entry an action but no
    // menu.
    if (!menuOf(parent) && !actionOf(parent))
      return call.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("No such entry"));
    return call.createReply({revision_, layout(parent, args[1].toInt())});
  }
  if (member == QLatin1String("GetGroupProperties") && args.size() == 2)
    return call.createReply(groupProperties(qdbus_cast<QList<int>>(args[0])));
  if (member == QLatin1String("GetProperty") && args.size() == 2) {
    const QVariantMap properties = propertiesOf(args[0].toInt());
    return call.createReply(QVariant::fromValue(QDBusVariant(properties.value(args[1].toString()))));
  }
  if (member == QLatin1String("Event") && args.size() == 4) {
    // A click is only queued here, so this reply is built before the entry acts.
    happened(args[0].toInt(), args[1].toString());
    return call.createReply();
  }
  if (member == QLatin1String("EventGroup") && args.size() == 1) {
    // The array of (isvu) is unpacked by hand. Data and time are not used, but they have to be
    // read to get through the structure to the next event.
    const QDBusArgument events = qvariant_cast<QDBusArgument>(args[0]);
    events.beginArray();
    while (!events.atEnd()) {
      int id = 0;
      QString kind;
      QDBusVariant data;
      uint time = 0;
      events.beginStructure();
      events >> id >> kind >> data >> time;
      events.endStructure();
      happened(id, kind);
    }
    events.endArray();
    return call.createReply(QVariant::fromValue(QList<int>()));
  }
  if (member == QLatin1String("AboutToShow") && args.size() == 1) return call.createReply(aboutToShow(args[0].toInt()));
  if (member == QLatin1String("AboutToShowGroup") && args.size() == 1) {
    for (int id : qdbus_cast<QList<int>>(args[0])) aboutToShow(id);
    return call.createReply({QVariant::fromValue(QList<int>()), QVariant::fromValue(QList<int>())});
  }
  return {};
}
