/*
 * Answers the D-Bus calls that bluetoothd makes on the application and advertisement objects. Each
 * message enters at handle(), which checks the sender and passes it on by interface and member.
 * Queries are answered from objects(), while writes and subscriptions first turn the Device1 path
 * in the call's options into a Central and then go to the delegate. A write that needs an answer
 * stays in writes_ until respond() is called with its handle. Subscriptions take one of two
 * routes, chosen by several_: a socket per phone, or a refused AcquireNotify followed by
 * StartNotify for the one phone served.
 */
#include "platform/bluez/bluez_peripheral.h"

#include "platform/bluez/types.h"
#include "platform/dbus/values.h"

#include <QDBusUnixFileDescriptor>

#include <algorithm>

#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace BluezNames;

const QString kNotSupported = QStringLiteral("org.bluez.Error.NotSupported");
const QString kNotPermitted = QStringLiteral("org.bluez.Error.NotPermitted");

// Phones are named after their Device1 objects; the path stays the same for
// as long as bluetoothd knows the phone, across reconnections.
const QUuid kDeviceNamespace = QUuid(QStringLiteral("{3b0e7c52-8f1d-4a36-9e25-6d4f1a7c9b03}"));

QString uuidText(const QUuid& uuid) { return uuid.toString(QUuid::WithoutBraces).toLower(); }

// Turns the property bits into the flag strings BlueZ expects. For example, 0x14 is 0x10 | 0x04
// and gives "write-without-response" and "notify".
QStringList flags(std::uint8_t properties) {
  QStringList list;
  if (properties & Peripheral::write) list << QStringLiteral("write");
  if (properties & Peripheral::writeWithoutResponse) list << QStringLiteral("write-without-response");
  if (properties & Peripheral::notify) list << QStringLiteral("notify");
  return list;
}

// With no "device" option the lookup yields a default object path, whose text is empty; callers
// take an empty result as a reason to refuse the call.
QString devicePath(const QVariantMap& options) {
  return options.value(QStringLiteral("device")).value<QDBusObjectPath>().path();
}

}  // namespace

// Builds the tree (object path, then interface, then properties) anew from the current state on
// each call, so managedObjects() and properties() give the same answers and Notifying is up to
// date.
std::map<QString, std::map<QString, QVariantMap>> BluezPeripheral::objects() const {
  std::map<QString, std::map<QString, QVariantMap>> tree;
  if (service_) {
    const QString servicePath = appPath() + QStringLiteral("/service0");
    tree[servicePath][kService] = {{QStringLiteral("UUID"), uuidText(service_->uuid)},
                                   {QStringLiteral("Primary"), service_->primary}};
    for (const Characteristic& characteristic : service_->characteristics) {
      QVariantMap properties = {{QStringLiteral("UUID"), uuidText(characteristic.uuid)},
                                {QStringLiteral("Service"), QVariant::fromValue(QDBusObjectPath(servicePath))},
                                {QStringLiteral("Flags"), flags(characteristic.properties)}};
      // Announcing NotifyAcquired makes bluetoothd offer AcquireNotify, which
      // names the subscribing phone.
      if (characteristic.properties & Peripheral::notify) {
        properties.insert(QStringLiteral("NotifyAcquired"), false);
        properties.insert(QStringLiteral("Notifying"), notifying_);
      }
      // at() throws if the path is absent, so characteristicPaths_ must cover each characteristic
      // of service_ whenever this runs.
      tree[characteristicPaths_.at(characteristic.uuid)][kCharacteristic] = properties;
    }
  }
  if (advertisement_) {
    QStringList uuids;
    for (const QUuid& uuid : advertisement_->serviceUuids) uuids << uuidText(uuid);
    tree[advertisementPath()][kAdvertisement] = {{QStringLiteral("Type"), QStringLiteral("peripheral")},
                                                 {QStringLiteral("ServiceUUIDs"), uuids},
                                                 {QStringLiteral("LocalName"), advertisement_->localName}};
  }
  return tree;
}

void BluezPeripheral::reply(const QDBusMessage& message, const QVariantList& arguments) {
  if (message.isReplyRequired()) bus_.send(message.createReply(arguments));
}

// The error's last section doubles as its readable text: "org.bluez.Error.NotPermitted" is sent
// with "NotPermitted".
void BluezPeripheral::refuse(const QDBusMessage& message, const QString& error) {
  if (message.isReplyRequired()) bus_.send(message.createErrorReply(error, error.section(QLatin1Char('.'), -1)));
}

void BluezPeripheral::handle(const QDBusMessage& message) {
  // Only bluetoothd may speak for the phones.
  if (daemonName_.isEmpty() || message.service() != daemonName_) {
    refuse(message, QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
    return;
  }
  const QString interface = message.interface();
  const QString member = message.member();
  if (interface == kObjectManager && member == QLatin1String("GetManagedObjects")) return managedObjects(message);
  if (interface == kProperties) return properties(message);
  if (interface == kCharacteristic) {
    if (member == QLatin1String("WriteValue")) return writeValue(message);
    if (member == QLatin1String("AcquireNotify")) return acquireNotify(message);
    if (member == QLatin1String("StartNotify")) return startNotify(message);
    if (member == QLatin1String("StopNotify")) return stopNotify(message);
    return refuse(message, kNotPermitted);
  }
  // Release means bluetoothd has dropped the advertisement on its side, so only the flag changes
  // here; advertisement_ keeps its content.
  if (interface == kAdvertisement && member == QLatin1String("Release") && message.path() == advertisementPath()) {
    advertisementRegistered_ = false;
    return reply(message);
  }
  refuse(message, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"));
}

void BluezPeripheral::managedObjects(const QDBusMessage& message) {
  // The trailing slash limits the answer to objects below the one asked. A query on appPath()
  // therefore lists the service and its characteristics, but not the advertisement, which lies
  // beside the application.
  const QString under = message.path() + QLatin1Char('/');
  DBusManagedObjects tree;
  for (const auto& [path, interfaces] : objects()) {
    if (!path.startsWith(under)) continue;
    DBusInterfaces& entry = tree[QDBusObjectPath(path)];
    for (const auto& [name, properties] : interfaces) entry.insert(name, properties);
  }
  reply(message, {QVariant::fromValue(tree)});
}

// The object and interface are looked up before the member is considered, so a Set on a known
// interface is refused as not permitted, while a Get for an unknown property counts as invalid
// arguments.
void BluezPeripheral::properties(const QDBusMessage& message) {
  const auto tree = objects();
  const auto object = tree.find(message.path());
  const QVariantList arguments = message.arguments();
  if (object == tree.end() || arguments.isEmpty()) {
    return refuse(message, QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"));
  }
  const auto interface = object->second.find(arguments.at(0).toString());
  if (interface == object->second.end()) {
    return refuse(message, QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
  }
  if (message.member() == QLatin1String("GetAll")) return reply(message, {interface->second});
  if (message.member() == QLatin1String("Get") && arguments.size() > 1 &&
      interface->second.contains(arguments.at(1).toString())) {
    return reply(message, {QVariant::fromValue(QDBusVariant(interface->second.value(arguments.at(1).toString())))});
  }
  refuse(message, message.member() == QLatin1String("Set") ? kNotPermitted
                                                           : QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
}

bool BluezPeripheral::writable(const QUuid& characteristic) const {
  if (!service_) return false;
  for (const Characteristic& c : service_->characteristics)
    if (c.uuid == characteristic) return c.properties & (Peripheral::write | Peripheral::writeWithoutResponse);
  return false;
}

// Besides building the Central, this records the phone: devices_ gains the identifier that
// updateValue() and admit() look up later, and mtu_ keeps the last size given. Calls with empty
// options reuse that size. An MTU of 185 allows 182 bytes and 517 gives 514, cut to 512; with no
// MTU known, or one of 3 or less, the default of 20 stands.
Peripheral::Central BluezPeripheral::central(const QString& device, const QVariantMap& options) {
  if (options.contains(QStringLiteral("mtu"))) mtu_[device] = options.value(QStringLiteral("mtu")).toInt();
  const auto mtu = mtu_.find(device);
  Central central;
  central.identifier = QUuid::createUuidV5(kDeviceNamespace, device);
  // The attribute header takes 3 bytes of each packet; a value holds 512 at most.
  if (mtu != mtu_.end() && mtu->second > 3) central.maximumUpdateValueLength = std::min(mtu->second - 3, 512);
  devices_[central.identifier] = device;
  return central;
}

void BluezPeripheral::writeValue(const QDBusMessage& message) {
  const QVariantList arguments = message.arguments();
  const auto characteristic = std::find_if(characteristicPaths_.begin(), characteristicPaths_.end(),
                                           [&](const auto& entry) { return entry.second == message.path(); });
  if (arguments.size() < 2 || characteristic == characteristicPaths_.end() || !writable(characteristic->first)) {
    return refuse(message, kNotPermitted);
  }
  const QVariantMap options = DbusValues::map(arguments.at(1));
  const QString device = devicePath(options);
  if (device.isEmpty()) return refuse(message, QStringLiteral("org.bluez.Error.InvalidArguments"));
  // Done before the check for the phone served, so that even a phone whose write is dropped is in
  // devices_ and its disconnection gets reported.
  const Central who = central(device, options);
  // Serving one phone at a time, only that phone is heard: an answer to any
  // other would reach the one served.
  if (!several_ && device != owner_) return reply(message);

  WriteRequest request;
  request.central = who;
  request.offset = options.value(QStringLiteral("offset")).toInt();
  request.value = arguments.at(0).toByteArray();
  // Handles start at 1, so a write that expects no reply keeps handle 0, which respond() finds
  // nowhere and ignores. The message is stored before the delegate is told, because the delegate
  // may respond from within that call.
  if (message.isReplyRequired()) {
    request.handle = nextWrite_++;
    writes_[request.handle] = message;
  }
  delegate_.peripheralDidReceiveWrite(*this, {request});
}

// Each stored write is answered once: its entry is erased afterwards, so a second response with
// the same handle does nothing. Any result other than success goes out as InvalidOffset.
void BluezPeripheral::respond(const WriteRequest& request, Result result) {
  const auto write = writes_.find(request.handle);
  if (write == writes_.end()) return;
  if (result == Result::success) reply(write->second);
  else refuse(write->second, QStringLiteral("org.bluez.Error.InvalidOffset"));
  writes_.erase(write);
}

void BluezPeripheral::acquireNotify(const QDBusMessage& message) {
  const auto characteristic = std::find_if(characteristicPaths_.begin(), characteristicPaths_.end(),
                                           [&](const auto& entry) { return entry.second == message.path(); });
  if (message.arguments().isEmpty() || characteristic == characteristicPaths_.end()) {
    return refuse(message, kNotSupported);
  }
  notifyCharacteristic_ = characteristic->first;
  const QVariantMap options = DbusValues::map(message.arguments().at(0));
  const QString device = devicePath(options);
  if (device.isEmpty()) return refuse(message, kNotSupported);
  // Called for its side effect: the MTU must be stored before the reply below quotes it and before
  // socketSubscriber() builds its Central with empty options.
  central(device, options);
  if (!several_) {
    // Refusing makes bluetoothd fall back to StartNotify, and ask again for
    // the next phone: that is how each subscriber becomes known.
    refuse(message, kNotSupported);
    return learnedSubscriber(device);
  }
  int pair[2];
  // SOCK_SEQPACKET keeps message boundaries, so each send() in deliver() arrives as one separate
  // value. Non-blocking mode lets a full socket show up as an error instead of stalling the queue.
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0) {
    return refuse(message, QStringLiteral("org.bluez.Error.Failed"));
  }
  // QDBusUnixFileDescriptor duplicates the descriptor, so our own copy of pair[1] is closed
  // afterwards. Were it left open, the far end would never count as closed and the watcher on
  // pair[0] would miss bluetoothd hanging up. Without a known MTU the reply gives 23, the smallest
  // an LE link uses, which matches the default value length of 20.
  reply(message, {QVariant::fromValue(QDBusUnixFileDescriptor(pair[1])),
                  QVariant::fromValue(static_cast<quint16>(mtu_.count(device) ? mtu_[device] : 23))});
  ::close(pair[1]);
  // From here sockets_ owns pair[0], and closeSocket() closes it.
  socketSubscriber(device, pair[0]);
}

// Setting notifying_ lifts the hold in broadcast(). The reply goes out before releaseHold(), since
// the delegate may send a value at once when told it is ready; releaseHold() stays silent if no
// value was held back or a phone is still leaving.
void BluezPeripheral::startNotify(const QDBusMessage& message) {
  notifying_ = true;
  reply(message);
  releaseHold();
}

void BluezPeripheral::stopNotify(const QDBusMessage& message) {
  // The last subscriber has gone.
  notifying_ = false;
  reply(message);
  // With a socket per phone the end of a subscription shows as a hang-up on that socket, so only
  // the single phone served is unsubscribed here. Its connection may go on, so its entries in
  // devices_ and mtu_ stay.
  if (!several_ && !owner_.isEmpty()) unsubscribe(owner_);
}
