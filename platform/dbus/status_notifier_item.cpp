/*
 * Exports the item and its menu on the session bus and keeps listed_ in step with the watcher's
 * own list. show() takes the bus name, registers it and then asks for that list; the watcher's
 * signals lead to the same question, and the counter asked_ voids answers that events have
 * overtaken. hide() gives the name up, and leave() also waits until the list no longer names the
 * item. Calls from a host come in through DBusObject::handleMessage(), which turns to properties()
 * and answer() here.
 */
#include "platform/dbus/status_notifier_item.h"

#include "platform/dbus/menu.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QtEndian>

#include <algorithm>
#include <optional>
#include <utility>

namespace status_notifier {

// One picture as the item hands it over: ARGB32 in network byte order.
struct Pixmap {
  int width = 0;
  int height = 0;
  // Four bytes a pixel, rows without padding: a 22 x 22 picture takes 22 * 22 * 4 = 1936 bytes.
  QByteArray argb;
};
// Travels as (sa(iiay)ss), the signature introspection() declares, so the order of the fields
// matters to the host.
struct ToolTip {
  QString iconName;
  QList<Pixmap> pixmaps;
  QString title;
  QString text;
};

// The begin and end calls make the three values one D-Bus struct, (iiay). The order must stay the
// same here, in the reading operator and in introspection().
QDBusArgument& operator<<(QDBusArgument& out, const Pixmap& p) {
  out.beginStructure();
  out << p.width << p.height << p.argb;
  out.endStructure();
  return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, Pixmap& p) {
  in.beginStructure();
  in >> p.width >> p.height >> p.argb;
  in.endStructure();
  return in;
}
QDBusArgument& operator<<(QDBusArgument& out, const ToolTip& t) {
  out.beginStructure();
  out << t.iconName << t.pixmaps << t.title << t.text;
  out.endStructure();
  return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, ToolTip& t) {
  in.beginStructure();
  in >> t.iconName >> t.pixmaps >> t.title >> t.text;
  in.endStructure();
  return in;
}

}  // namespace status_notifier

Q_DECLARE_METATYPE(status_notifier::Pixmap)
Q_DECLARE_METATYPE(status_notifier::ToolTip)

namespace {

using status_notifier::Pixmap;
using status_notifier::ToolTip;

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kItem = QStringLiteral("org.kde.StatusNotifierItem");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kMenuPath = QStringLiteral("/MenuBar");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// QtDBus can marshal these types only once they are registered, so this has to run before
// properties() is first read. The static local does it once per process, however many items are
// made.
void registerTypes() {
  static const bool done = [] {
    qDBusRegisterMetaType<Pixmap>();
    qDBusRegisterMetaType<QList<Pixmap>>();
    qDBusRegisterMetaType<ToolTip>();
    return true;
  }();
  (void)done;
}

Pixmap pixmapOf(const QImage& image) {
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  Pixmap p{argb.width(), argb.height(), QByteArray(qsizetype(argb.width()) * argb.height() * 4, '\0')};
  auto* out = reinterpret_cast<quint32*>(p.argb.data());
  for (int y = 0; y < argb.height(); ++y) {
    const auto* line = reinterpret_cast<const quint32*>(argb.constScanLine(y));
    // An ARGB32 pixel is a native 32-bit number, so its bytes are put in A, R, G, B order whatever
    // the machine: 0x80FF0000 goes out as 80 FF 00 00.
    for (int x = 0; x < argb.width(); ++x) *out++ = qToBigEndian(line[x]);
  }
  return p;
}

QString introspection() {
  return QStringLiteral(
      "<interface name=\"org.kde.StatusNotifierItem\">"
      "<property name=\"Category\" type=\"s\" access=\"read\"/>"
      "<property name=\"Id\" type=\"s\" access=\"read\"/>"
      "<property name=\"Title\" type=\"s\" access=\"read\"/>"
      "<property name=\"Status\" type=\"s\" access=\"read\"/>"
      "<property name=\"WindowId\" type=\"i\" access=\"read\"/>"
      "<property name=\"IconThemePath\" type=\"s\" access=\"read\"/>"
      "<property name=\"IconName\" type=\"s\" access=\"read\"/>"
      "<property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
      "<property name=\"OverlayIconName\" type=\"s\" access=\"read\"/>"
      "<property name=\"OverlayIconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
      "<property name=\"AttentionIconName\" type=\"s\" access=\"read\"/>"
      "<property name=\"AttentionIconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
      "<property name=\"AttentionMovieName\" type=\"s\" access=\"read\"/>"
      "<property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>"
      "<property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>"
      "<property name=\"Menu\" type=\"o\" access=\"read\"/>"
      "<method name=\"ContextMenu\"><arg type=\"i\" direction=\"in\"/><arg type=\"i\" direction=\"in\"/></method>"
      "<method name=\"Activate\"><arg type=\"i\" direction=\"in\"/><arg type=\"i\" direction=\"in\"/></method>"
      "<method name=\"SecondaryActivate\"><arg type=\"i\" direction=\"in\"/><arg type=\"i\" direction=\"in\"/></method>"
      "<method name=\"Scroll\"><arg type=\"i\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/></method>"
      "<method name=\"ProvideXdgActivationToken\"><arg type=\"s\" direction=\"in\"/></method>"
      "<signal name=\"NewTitle\"/><signal name=\"NewIcon\"/><signal name=\"NewAttentionIcon\"/>"
      "<signal name=\"NewOverlayIcon\"/><signal name=\"NewToolTip\"/>"
      "<signal name=\"NewStatus\"><arg type=\"s\"/></signal>"
      "</interface>");
}

// An entry may be a bare bus name or a name followed by an object path. For the name ":1.42",
// ":1.42/StatusNotifierItem" matches, while ":1.421" does not, because the slash must come right
// after the name. An empty name matches nothing.
bool namesItem(const QString& entry, const QString& name) {
  return !name.isEmpty() && (entry == name || entry.startsWith(name + QLatin1Char('/')));
}

}  // namespace

StatusNotifierItem::StatusNotifierItem(QMenu* menu, Look look, Activate activate, QObject* parent)
    : DBusObject(parent),
      bus_(QDBusConnection::sessionBus()),
      menu_(new DBusMenu(menu, this)),
      look_(std::move(look)),
      activate_(std::move(activate)),
      service_(QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid())) {
  registerTypes();
  // Without a bus exported_ stays false, which turns show() into a no-op.
  if (!bus_.isConnected()) return;
  // The objects are served for the whole run, shown or not: a host may find
  // the item by its unique name (GNOME's extension looks through the bus
  // when it starts) and read its properties just while it goes or comes
  // back, and one that got no answer to its first reading never asks again.
  exported_ = bus_.registerVirtualObject(kItemPath, this, QDBusConnection::SingleNode);
  // Both objects are served or neither: properties() names kMenuPath as the menu, so an item
  // without it would point a host at nothing.
  if (exported_ && !menu_->publish(bus_, kMenuPath)) {
    bus_.unregisterObject(kItemPath);
    exported_ = false;
  }
  auto* watch = new QDBusServiceWatcher(kWatcher, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
  connect(watch, &QDBusServiceWatcher::serviceOwnerChanged, this,
          [this](const QString&, const QString&, const QString& owner) { watcherChanged(owner); });
  for (const char* signal : {"StatusNotifierItemRegistered", "StatusNotifierItemUnregistered"})
    bus_.connect(kWatcher, kWatcherPath, kWatcher, QString::fromLatin1(signal), this, SLOT(itemsChanged()));
}

// The name goes first, while the objects still answer; the menu is withdrawn here, before QObject
// deletes it as a child.
StatusNotifierItem::~StatusNotifierItem() {
  hide();
  if (!exported_) return;
  menu_->withdraw();
  bus_.unregisterObject(kItemPath);
}

void StatusNotifierItem::show() {
  if (shown_ || !exported_) return;
  bus_.registerService(service_);
  // Set before registering, since askListing() and its answers count only while the item is shown.
  shown_ = true;
  registerWithWatcher();
}

void StatusNotifierItem::hide() {
  if (!shown_) return;
  shown_ = false;
  // Voids a listing question still under way, so that a late answer cannot mark the hidden item as
  // listed.
  ++asked_;
  // The watcher drops the item when its name goes.
  bus_.unregisterService(service_);
  setListed(false);
}

void StatusNotifierItem::leave(std::function<void()> done, int boundMs) {
  if (left_ || leaving_) return;
  // Read before hide() clears it. An item that was not listed has nothing to wait for, so `done`
  // then runs within this call.
  const bool listed = listed_;
  leaving_ = std::move(done);
  hide();
  if (!listed) return left();
  leaveBound_.setSingleShot(true);
  connect(&leaveBound_, &QTimer::timeout, this, &StatusNotifierItem::left);
  leaveBound_.start(boundMs);
  // Asks once right away; further questions follow from the watcher's signals through
  // itemsChanged().
  askGone();
}

// The watcher says when it lets an item go (StatusNotifierItemUnregistered);
// until then it still works on it.
void StatusNotifierItem::askGone() {
  askNamed([this](std::optional<bool> named) {
    // No answer counts as gone, just like a list without the item; only a list that still names it
    // keeps the wait going.
    if (!named.value_or(false)) left();
  });
}

// The time-out, a list answer and the watcher's disappearance can each end the wait, and the first
// to come wins. leaving_ is emptied before the function runs, so a second arrival returns at the
// top and `done` runs once.
void StatusNotifierItem::left() {
  if (!leaving_) return;
  leaveBound_.stop();
  left_ = true;
  std::exchange(leaving_, {})();
}

void StatusNotifierItem::watcherChanged(const QString& owner) {
  // With the watcher gone there is no list left to wait for, so the leave ends at once.
  if (owner.isEmpty() && leaving_) return left();
  if (owner.isEmpty()) {
    ++asked_;
    setListed(false);
  } else if (shown_) {
    registerWithWatcher();
  }
}

// The result of the registration call is not read, not even an error: askListing() then finds out
// from the watcher's list whether it took effect.
void StatusNotifierItem::registerWithWatcher() {
  QDBusMessage call = QDBusMessage::createMethodCall(kWatcher, kWatcherPath, kWatcher, QStringLiteral("RegisterStatusNotifierItem"));
  call << service_;
  auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
    done->deleteLater();
    askListing();
  });
}

void StatusNotifierItem::itemsChanged() {
  // leaving_ is tested first because hide() has already cleared shown_ by then.
  if (leaving_) askGone();
  else if (shown_) askListing();
}

void StatusNotifierItem::askListing() {
  if (!shown_) return;
  // Each question takes a new number, and its answer counts only while that number is the latest.
  // If this one is 5 and another signal makes asked_ 6, the answer to 5 is dropped.
  const quint64 question = ++asked_;
  askNamed([this, question](std::optional<bool> named) {
    if (question == asked_ && shown_) setListed(named.value_or(false));
  });
}

// Reads the watcher's list without blocking and calls `then` from the event loop. The pending
// watcher is a child of this item, so once the item is destroyed no answer reaches the captured
// pointer.
void StatusNotifierItem::askNamed(std::function<void(std::optional<bool>)> then) {
  QDBusMessage call = QDBusMessage::createMethodCall(kWatcher, kWatcherPath, kProperties, QStringLiteral("Get"));
  call << kWatcher << QStringLiteral("RegisteredStatusNotifierItems");
  auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(pending, &QDBusPendingCallWatcher::finished, this, [this, then = std::move(then)](QDBusPendingCallWatcher* done) {
    done->deleteLater();
    const QDBusMessage reply = done->reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return then(std::nullopt);
    const QVariant value = qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant();
    const QStringList items = qdbus_cast<QStringList>(value);
    const QString unique = bus_.baseService();
    // Both names are tried, since a watcher may list the item by its connection's unique name
    // instead of the one passed at registration.
    then(std::any_of(items.cbegin(), items.cend(),
                     [&](const QString& item) { return namesItem(item, service_) || namesItem(item, unique); }));
  });
}

void StatusNotifierItem::setListed(bool listed) {
  if (listed == listed_) return;
  // Stored before the callback, so a handler that reads listed() sees the new state.
  listed_ = listed;
  if (onListed) onListed(listed);
}

// Built afresh from look_ at each read. The empty pictures are still typed as QList<Pixmap>, so
// that they go out with the signature a(iiay) that introspection() promises.
QVariantMap StatusNotifierItem::properties() const {
  QList<Pixmap> pixmaps;
  for (const QImage& image : look_.pixmaps) pixmaps.append(pixmapOf(image));
  const ToolTip tip{look_.iconName, {}, look_.title, QString()};
  return {{QStringLiteral("Category"), QStringLiteral("ApplicationStatus")},
          {QStringLiteral("Id"), QStringLiteral("zantovel")},
          {QStringLiteral("Title"), look_.title},
          {QStringLiteral("Status"), QStringLiteral("Active")},
          {QStringLiteral("WindowId"), 0},
          {QStringLiteral("IconThemePath"), look_.iconThemePath},
          {QStringLiteral("IconName"), look_.iconName},
          {QStringLiteral("IconPixmap"), QVariant::fromValue(pixmaps)},
          {QStringLiteral("OverlayIconName"), QString()},
          {QStringLiteral("OverlayIconPixmap"), QVariant::fromValue(QList<Pixmap>())},
          {QStringLiteral("AttentionIconName"), QString()},
          {QStringLiteral("AttentionIconPixmap"), QVariant::fromValue(QList<Pixmap>())},
          {QStringLiteral("AttentionMovieName"), QString()},
          {QStringLiteral("ToolTip"), QVariant::fromValue(tip)},
          {QStringLiteral("ItemIsMenu"), true},
          {QStringLiteral("Menu"), QVariant::fromValue(QDBusObjectPath(kMenuPath))}};
}

QString StatusNotifierItem::introspect(const QString&) const { return introspection(); }

QDBusMessage StatusNotifierItem::answer(const QDBusMessage& call) {
  const QList<QVariant> args = call.arguments();
  const QString member = call.member();
  // D-Bus lets a caller leave the interface out, so an empty one is accepted. The empty message
  // returned for others makes handleMessage() report the call as not handled.
  if (!call.interface().isEmpty() && call.interface() != kItem) return {};
  // The token is taken out now, not when the queued function runs: one that arrives in between
  // belongs to the next click. The token is used up even if `activate` is empty.
  if ((member == QLatin1String("Activate") || member == QLatin1String("ContextMenu")) && args.size() == 2) {
    // The host has its answer before the menu opens and takes the pointer.
    QMetaObject::invokeMethod(
        this, [this, at = QPoint(args[0].toInt(), args[1].toInt()), token = std::exchange(token_, QString())] {
          if (activate_) activate_(at, token);
        },
        Qt::QueuedConnection);
    return call.createReply();
  }
  if (member == QLatin1String("ProvideXdgActivationToken") && args.size() == 1) {
    token_ = args[0].toString();
    return call.createReply();
  }
  if (member == QLatin1String("SecondaryActivate")) {
    // Its token came for nothing we do; it is no later click's.
    token_.clear();
    return call.createReply();
  }
  // Nothing scrolls here, but the host still gets a plain reply instead of an error.
  if (member == QLatin1String("Scroll")) return call.createReply();
  return {};
}
