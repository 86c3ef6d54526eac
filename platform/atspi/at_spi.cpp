/*
 * Talks to the accessibility bus over one named connection that is opened at first need and
 * reopened after it drops. The queries go through call(), which obtains that connection and waits
 * a limited time for the answer; they then unpack the first argument and turn a failure into an
 * empty result. Subscriptions live on the same connection and end with it, so a running count of
 * connections tells callers when to subscribe again.
 */
#include "platform/atspi/at_spi.h"

#include "platform/dbus/wait.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace {

constexpr int callTimeoutMs = 400;
const QString connectionName = QStringLiteral("zantovel-a11y");
// Counts the connections made, so that subscriptions know when to renew.
int connectionsMade = 0;

std::optional<QDBusMessage> waitFor(const QDBusConnection& bus, const QDBusMessage& message) {
  return DbusWait::answer(bus, message, callTimeoutMs);
}

// The live connection, or a new one. The session bus is asked for the address of the accessibility
// bus, so a call that has to reconnect can wait for two answers, each with its own time limit. A
// failure is not remembered: the next call tries again from the start.
std::optional<QDBusConnection> accessibilityBus() {
  {
    // The inner scope lets this handle go before the name is dropped below, as a handle still held
    // would keep the dead connection alive.
    QDBusConnection existing(connectionName);
    if (existing.isConnected()) return existing;
  }
  // connectToBus() hands back the old connection while its name is still registered, so the name
  // has to be freed first.
  QDBusConnection::disconnectFromBus(connectionName);
  const QDBusConnection session = QDBusConnection::sessionBus();
  if (!session.isConnected()) return std::nullopt;
  const std::optional<QDBusMessage> reply = waitFor(
      session, QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                              QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
  if (!reply || reply->arguments().isEmpty()) return std::nullopt;
  const QString address = reply->arguments().constFirst().toString();
  if (address.isEmpty()) return std::nullopt;
  QDBusConnection bus = QDBusConnection::connectToBus(address, connectionName);
  if (!bus.isConnected()) return std::nullopt;
  ++connectionsMade;
  return bus;
}

// Qt delivers a list of strings ready-made but leaves an array of uint as a QDBusArgument to be
// unpacked, so both forms are handled. A value of another type gives an empty T.
template <class T>
T demarshal(const QVariant& value) {
  T result{};
  if (value.canConvert<QDBusArgument>()) qvariant_cast<QDBusArgument>(value) >> result;
  else result = qvariant_cast<T>(value);
  return result;
}

}  // namespace

std::optional<QDBusMessage> AtSpi::call(const Object& object, const QString& interface, const QString& method,
                                        const QVariantList& args) {
  const std::optional<QDBusConnection> bus = accessibilityBus();
  if (!bus) return std::nullopt;
  QDBusMessage message = QDBusMessage::createMethodCall(object.service, object.path, interface, method);
  message.setArguments(args);
  return waitFor(*bus, message);
}

// An answer that holds no variant comes back as an invalid QVariant, not as nullopt.
std::optional<QVariant> AtSpi::property(const Object& object, const QString& interface, const QString& name) {
  const std::optional<QDBusMessage> reply =
      call(object, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name});
  if (!reply || reply->arguments().isEmpty()) return std::nullopt;
  return qvariant_cast<QDBusVariant>(reply->arguments().constFirst()).variant();
}

// An empty result can mean no children or a failed call.
std::vector<AtSpi::Object> AtSpi::children(const Object& object) {
  std::vector<Object> found;
  const std::optional<QDBusMessage> reply =
      call(object, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"));
  if (!reply || reply->arguments().isEmpty() || !reply->arguments().constFirst().canConvert<QDBusArgument>())
    return found;
  const QDBusArgument list = qvariant_cast<QDBusArgument>(reply->arguments().constFirst());
  // Extraction trusts the layout, so the signature is checked first: an array of pairs of bus name
  // and object path.
  if (list.currentSignature() != QLatin1String("a(so)")) return found;
  list.beginArray();
  while (!list.atEnd()) {
    QString service;
    QDBusObjectPath path;
    list.beginStructure();
    list >> service >> path;
    list.endStructure();
    found.push_back({service, path.path()});
  }
  list.endArray();
  return found;
}

QList<uint> AtSpi::states(const Object& object) {
  const std::optional<QDBusMessage> reply =
      call(object, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetState"));
  if (!reply || reply->arguments().isEmpty()) return {};
  return demarshal<QList<uint>>(reply->arguments().constFirst());
}

bool AtSpi::has(const QList<uint>& states, State state) {
  const int word = state / 32;
  // The states are bits spread over 32-bit words: focused (12) is bit 12 of word 0, and a state 33
  // would be bit 1 of word 1. A list too short for the word, such as the empty one of a failed
  // call, counts as not set.
  return word < states.size() && (states[word] >> (state % 32)) & 1u;
}

bool AtSpi::hasState(const Object& object, State state) { return has(states(object), state); }

bool AtSpi::hasInterface(const Object& object, const QString& interface) {
  const std::optional<QDBusMessage> reply =
      call(object, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetInterfaces"));
  if (!reply || reply->arguments().isEmpty()) return false;
  return demarshal<QStringList>(reply->arguments().constFirst()).contains(interface);
}

AtSpi::Object AtSpi::desktop() {
  return {QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")};
}

// Asks the daemon of the accessibility bus, since the names in Object belong to that bus and mean
// nothing on the session bus.
std::optional<long> AtSpi::processOf(const QString& service) {
  const std::optional<QDBusMessage> reply =
      call({QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus")},
           QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"), {service});
  if (!reply || reply->arguments().isEmpty()) return std::nullopt;
  bool ok = false;
  // An error text in place of the number fails the conversion and ends as nullopt.
  const long pid = static_cast<long>(reply->arguments().constFirst().toUInt(&ok));
  return ok ? std::optional(pid) : std::nullopt;
}

// Opens the bus if need be and returns the number of the current connection. A number other than
// the one noted when subscribing means that the subscription went with the old connection.
std::optional<int> AtSpi::connection() {
  if (!accessibilityBus()) return std::nullopt;
  return connectionsMade;
}

// Subscribes on the current connection only. The local match is made before the registry is asked,
// so that no event sent in between is missed; for the kind "focused" the registry gets
// "object:state-changed:focused".
bool AtSpi::watchStateChanges(const QString& kind, QObject* receiver, const char* slot) {
  std::optional<QDBusConnection> bus = accessibilityBus();
  if (!bus) return false;
  // The kind is the signal's first argument: the bus hands us no other.
  if (!bus->connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"),
                    {kind}, QString(), receiver, slot))
    return false;
  // Applications send an event only while someone has asked the registry for it.
  const std::optional<QDBusMessage> reply =
      call({QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry")},
           QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"),
           {QStringLiteral("object:state-changed:") + kind, QStringList(), QString()});
  // An error message is an answer too, so its type is checked.
  return reply && reply->type() == QDBusMessage::ReplyMessage;
}
