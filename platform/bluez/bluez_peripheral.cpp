/*
 * Offers a GATT service and an advertisement to bluetoothd over the system bus and tells a
 * delegate how that goes. The constructor publishes an object tree and subscribes to signals, then
 * asks for the daemon's objects; from the answer it picks an adapter and derives the state the
 * delegate hears. Signals later update the same fields or start the reading anew. Calls are
 * asynchronous, so a session number, raised at each reading and when the daemon goes, marks
 * answers that come too late. Services and advertisements can be registered only once an adapter
 * has been found; before that they are reported as failed.
 */
#include "platform/bluez/bluez_peripheral.h"

#include "platform/bluez/types.h"
#include "platform/dbus/inbox.h"
#include "platform/dbus/signal_sink.h"
#include "platform/core/serial_queue.h"
#include "platform/dbus/values.h"

#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QSocketNotifier>

#include <atomic>

#include <unistd.h>

namespace {

using namespace BluezNames;

const QString kAlreadyExists = QStringLiteral("org.bluez.Error.AlreadyExists");

// Every peripheral of this process publishes under paths of its own, so that
// nothing meant for a replaced one can reach its successor.
QString freshRoot() {
  static std::atomic<int> next{0};
  // fetch_add returns the value before the addition, so the first peripheral gets
  // /zantovel/peripheral1 and the next /zantovel/peripheral2.
  return QStringLiteral("/zantovel/peripheral%1").arg(next.fetch_add(1) + 1);
}

// Anything but a proper reply counts as an error, an invalid message included.
bool isError(const QDBusMessage& reply) { return reply.type() != QDBusMessage::ReplyMessage; }

// A standing registration (kept by bluetoothd over an adapter's off and on)
// counts as done.
bool registered(const QDBusMessage& reply) {
  return !isError(reply) || reply.errorName() == kAlreadyExists;
}

}  // namespace

PeripheralFactory BluezPeripheral::factory(BluezSettings settings) {
  // The settings are captured by value, so the factory may outlive the caller's copy and be used
  // more than once.
  return [settings](Delegate& delegate, SerialQueue& queue) -> std::unique_ptr<Peripheral> {
    return std::make_unique<BluezPeripheral>(delegate, queue, settings);
  };
}

bool BluezPeripheral::servesSeveral(const std::optional<QVersionNumber>& version) {
  // Segments compare as numbers: 5.75 gives false, 5.76 and 5.100 give true. An unknown version
  // gives false.
  return version && *version >= QVersionNumber(5, 76);
}

// several_ reads the member settings_, since the parameter has been moved from by then; settings_
// must therefore stay declared ahead of it in the class.
BluezPeripheral::BluezPeripheral(Delegate& delegate, SerialQueue& queue, BluezSettings settings)
    : delegate_(delegate),
      queue_(queue),
      settings_(std::move(settings)),
      several_(servesSeveral(settings_.version)),
      bus_(QDBusConnection::systemBus()),
      root_(freshRoot()),
      alive_(std::make_shared<bool>(true)),
      context_(std::make_unique<QObject>()) {
  BluezTypes::registerAll();
  inbox_ = new DBusInbox(queue_, [this](const QDBusMessage& message) { handle(message); });
  inbox_->setParent(context_.get());
  // SubPath lets the one inbox answer for the root and every path below it, so the service and
  // characteristic objects need no registration of their own.
  bus_.registerVirtualObject(root_, inbox_, QDBusConnection::SubPath);

  sink_ = new DBusSignalSink([this](const QDBusMessage& message) { signalled(message); }, context_.get());
  // The signals are subscribed to before the first reading of the objects, so that a change
  // between the two is not missed.
  bus_.connect(settings_.service, QStringLiteral("/"), kObjectManager, QStringLiteral("InterfacesAdded"), sink_,
               SLOT(received(QDBusMessage)));
  bus_.connect(settings_.service, QStringLiteral("/"), kObjectManager, QStringLiteral("InterfacesRemoved"), sink_,
               SLOT(received(QDBusMessage)));
  // The empty path matches any object, adapters and devices alike; propertiesChanged() sorts them
  // by interface and path.
  bus_.connect(settings_.service, QString(), kProperties, QStringLiteral("PropertiesChanged"), sink_,
               SLOT(received(QDBusMessage)));

  watcher_ = new QDBusServiceWatcher(settings_.service, bus_,
                                     QDBusServiceWatcher::WatchForRegistration |
                                         QDBusServiceWatcher::WatchForUnregistration,
                                     context_.get());
  QObject::connect(watcher_, &QDBusServiceWatcher::serviceRegistered, context_.get(), [this] { daemonAppeared(); });
  QObject::connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, context_.get(),
                   [this] { daemonVanished(); });
  // The watcher reports only changes of owner, so a bluetoothd that is already running has to be
  // taken up here.
  daemonAppeared();
}

BluezPeripheral::~BluezPeripheral() {
  // Let go of what bluetoothd holds of ours; nobody waits for the answers.
  stopAdvertising();
  // Both withdrawals need the adapter path and the registered flags, so they come before anything
  // is taken down.
  removeAllServices();
  inbox_->close();
  bus_.unregisterObject(root_, QDBusConnection::UnregisterTree);
  bus_.disconnect(settings_.service, QStringLiteral("/"), kObjectManager, QStringLiteral("InterfacesAdded"), sink_,
                  SLOT(received(QDBusMessage)));
  bus_.disconnect(settings_.service, QStringLiteral("/"), kObjectManager, QStringLiteral("InterfacesRemoved"),
                  sink_, SLOT(received(QDBusMessage)));
  bus_.disconnect(settings_.service, QString(), kProperties, QStringLiteral("PropertiesChanged"), sink_,
                  SLOT(received(QDBusMessage)));
  for (auto& [device, socket] : sockets_) {
    // The notifier goes before its descriptor is closed, so that it never watches a closed or
    // reused number.
    delete socket.watch;
    ::close(socket.fd);
  }
  // From here on blocks queued by later() find their weak pointer expired. Deleting the context
  // then takes the sink, the service watcher and the pending calls with it, so none of their
  // callbacks reaches a destroyed peripheral.
  alive_.reset();
  context_.reset();
}

void BluezPeripheral::call(const QDBusMessage& message, std::function<void(const QDBusMessage&)> done) {
  // The context owns the watcher: if the peripheral goes first, `done` is not called, which is why
  // callers may capture `this`.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), context_.get());
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context_.get(),
                   [watcher, done = std::move(done)] {
                     // This runs inside the watcher's own signal, so it is deleted only later, and
                     // its reply can still be read on the next line.
                     watcher->deleteLater();
                     done(watcher->reply());
                   });
}

void BluezPeripheral::send(const QDBusMessage& message) { bus_.asyncCall(message); }

void BluezPeripheral::later(std::function<void()> fn, double seconds) {
  // The block holds only a weak pointer: a strong one would keep the flag alive past the
  // destructor's reset, and `fn` would run on a destroyed object.
  queue_.asyncAfter(seconds, [alive = std::weak_ptr<bool>(alive_), fn = std::move(fn)] {
    if (alive.lock()) fn();
  });
}

// A new owner of the bus name may be another bluetoothd: its version decides
// how phones are served from here on.
void BluezPeripheral::daemonAppeared() {
  // A version given in the settings is final; only without one is the daemon's process looked up.
  if (settings_.version) return readObjects();
  const std::uint64_t session = ++session_;
  call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"))
           << settings_.service,
       [this, session](const QDBusMessage& reply) {
         if (session != session_) return;
         std::optional<quint32> pid;
         if (!isError(reply) && !reply.arguments().isEmpty()) pid = reply.arguments().at(0).toUInt();
         // Set before the objects are read, since that reading can report poweredOn and the
         // delegate may act on it at once.
         several_ = servesSeveral(daemonVersion(pid));
         readObjects();
       });
}

void BluezPeripheral::readObjects() {
  // Each reading outdates those before it: if number 5 starts while 4 is unanswered, the reply to
  // 4 is dropped.
  const std::uint64_t session = ++session_;
  call(QDBusMessage::createMethodCall(settings_.service, QStringLiteral("/"), kObjectManager,
                                      QStringLiteral("GetManagedObjects")),
       [this, session](const QDBusMessage& reply) {
         if (session != session_) return;
         if (isError(reply) || reply.arguments().isEmpty()) {
           daemon_ = false;
           settle();
           return;
         }
         objectsRead(reply);
       });
}

void BluezPeripheral::objectsRead(const QDBusMessage& reply) {
  daemon_ = true;
  daemonName_ = reply.service();
  const DBusManagedObjects objects = BluezTypes::managedObjects(reply.arguments().at(0));
  // An adapter already in use is kept while it is still listed. Otherwise the first one offering
  // both managers is taken; one that lacks either is passed over, and with no other the state is
  // unsupported.
  if (adapter_.isEmpty() || !objects.contains(QDBusObjectPath(adapter_))) {
    adapter_.clear();
    for (auto it = objects.begin(); it != objects.end(); ++it) {
      if (it.value().contains(kAdapter) && it.value().contains(kGattManager) &&
          it.value().contains(kAdvertisingManager)) {
        adapter_ = it.key().path();
        break;
      }
    }
  }
  // A missing adapter or property yields an invalid variant, which reads as false.
  powered_ = !adapter_.isEmpty() &&
             objects.value(QDBusObjectPath(adapter_)).value(kAdapter).value(QStringLiteral("Powered")).toBool();
  settle();
}

void BluezPeripheral::daemonVanished() {
  // Makes answers still under way from the lost daemon stale. daemon_ is cleared before
  // adapterGone(), whose settle() then reports unsupported.
  ++session_;
  daemon_ = false;
  daemonName_.clear();
  adapterGone();
}

// Whatever bluetoothd held of ours and every phone went with the adapter.
void BluezPeripheral::adapterGone() {
  adapter_.clear();
  powered_ = false;
  applicationRegistered_ = false;
  advertisementRegistered_ = false;
  notifying_ = false;
  // The paths are copied out first, because handling a departure may change the containers being
  // walked.
  std::vector<QString> gone;
  for (const auto& [device, socket] : sockets_) gone.push_back(device);
  if (!owner_.isEmpty()) gone.push_back(owner_);
  for (const QString& device : gone) deviceLeft(device);
  for (const QString& device : std::set<QString>(leaving_)) deviceLeft(device);
  // And those that only wrote.
  std::vector<QString> rest;
  for (const auto& [id, device] : devices_) rest.push_back(device);
  for (const QString& device : rest) disconnected(device);
  settle();
}

void BluezPeripheral::settle() {
  State state = State::unsupported;
  if (daemon_ && !adapter_.isEmpty()) state = powered_ ? State::poweredOn : State::poweredOff;
  // The first outcome is reported whatever state_ started as; after that only changes are. Both
  // fields are set before the delegate is called, so a nested call sees the new state.
  if (reported_ && state == state_) return;
  state_ = state;
  reported_ = true;
  delegate_.peripheralDidUpdateState(*this);
}

void BluezPeripheral::signalled(const QDBusMessage& message) {
  if (message.member() == QLatin1String("InterfacesAdded")) interfacesAdded(message);
  else if (message.member() == QLatin1String("InterfacesRemoved")) interfacesRemoved(message);
  else if (message.member() == QLatin1String("PropertiesChanged")) propertiesChanged(message);
}

void BluezPeripheral::interfacesAdded(const QDBusMessage& message) {
  if (message.arguments().size() < 2) return;
  // A new adapter: read the whole tree again, as at the daemon's start.
  if (adapter_.isEmpty() && daemon_) readObjects();
}

void BluezPeripheral::interfacesRemoved(const QDBusMessage& message) {
  if (message.arguments().size() < 2) return;
  const QString path = message.arguments().at(0).value<QDBusObjectPath>().path();
  const QStringList interfaces = message.arguments().at(1).toStringList();
  // The removal of another adapter matches neither branch and is ignored.
  if (path == adapter_ && interfaces.contains(kAdapter)) adapterGone();
  else if (interfaces.contains(kDevice)) deviceLeft(path);
}

void BluezPeripheral::propertiesChanged(const QDBusMessage& message) {
  if (message.arguments().size() < 2) return;
  const QString interface = message.arguments().at(0).toString();
  const QVariantMap changed = DbusValues::map(message.arguments().at(1));
  if (interface == kAdapter && message.path() == adapter_ && changed.contains(QStringLiteral("Powered"))) {
    // Only the power state changes here; the registered flags stay, as the registrations outlast
    // an off and on.
    powered_ = changed.value(QStringLiteral("Powered")).toBool();
    settle();
  } else if (interface == kDevice && changed.contains(QStringLiteral("Connected")) &&
             !changed.value(QStringLiteral("Connected")).toBool()) {
    deviceLeft(message.path());
  }
}

void BluezPeripheral::addService(const Service& service) {
  service_ = service;
  characteristicPaths_.clear();
  // Paths follow the position in the service, so the third characteristic ends in /service0/char2.
  // They must be in place before registering, because bluetoothd reads the objects before it
  // answers.
  for (std::size_t i = 0; i < service.characteristics.size(); ++i)
    characteristicPaths_[service.characteristics[i].uuid] = appPath() + QStringLiteral("/service0/char%1").arg(i);
  registerApplication();
}

void BluezPeripheral::registerApplication() {
  if (!daemon_ || adapter_.isEmpty()) {
    // The failure is delivered through the queue, so the delegate is not called from within
    // addService(). The service may have been removed by then, hence the check.
    later([this] {
      if (service_) delegate_.peripheralDidAddService(*this, *service_, true);
    });
    return;
  }
  const std::uint64_t session = session_;
  const QDBusMessage message =
      QDBusMessage::createMethodCall(settings_.service, adapter_, kGattManager, QStringLiteral("RegisterApplication"))
      << QVariant::fromValue(QDBusObjectPath(appPath())) << QVariantMap();
  // bluetoothd reads our objects before it answers; they are served on this
  // queue meanwhile, since nothing here waits.
  call(message, [this, session](const QDBusMessage& reply) {
    // An answer from before a new reading or a lost daemon, or for a service since removed, is
    // dropped without telling the delegate.
    if (session != session_ || !service_) return;
    applicationRegistered_ = registered(reply);
    delegate_.peripheralDidAddService(*this, *service_, !applicationRegistered_);
  });
}

void BluezPeripheral::startAdvertising(const Advertisement& advertisement) {
  advertisement_ = advertisement;
  registerAdvertisement();
}

void BluezPeripheral::registerAdvertisement() {
  if (!daemon_ || adapter_.isEmpty()) {
    later([this] { delegate_.peripheralDidStartAdvertising(*this, true); });
    return;
  }
  const std::uint64_t session = session_;
  const QDBusMessage message = QDBusMessage::createMethodCall(settings_.service, adapter_, kAdvertisingManager,
                                                              QStringLiteral("RegisterAdvertisement"))
                               << QVariant::fromValue(QDBusObjectPath(advertisementPath())) << QVariantMap();
  call(message, [this, session](const QDBusMessage& reply) {
    if (session != session_ || !advertisement_) return;
    advertisementRegistered_ = registered(reply);
    delegate_.peripheralDidStartAdvertising(*this, !advertisementRegistered_);
  });
}

void BluezPeripheral::stopAdvertising() {
  if (advertisementRegistered_ && daemon_ && !adapter_.isEmpty()) {
    send(QDBusMessage::createMethodCall(settings_.service, adapter_, kAdvertisingManager,
                                        QStringLiteral("UnregisterAdvertisement"))
         << QVariant::fromValue(QDBusObjectPath(advertisementPath())));
  }
  // Cleared whether or not anything was sent, so a second call sends nothing and a late answer to
  // the registration finds no advertisement.
  advertisementRegistered_ = false;
  advertisement_.reset();
}

void BluezPeripheral::removeAllServices() {
  if (applicationRegistered_ && daemon_ && !adapter_.isEmpty()) {
    send(QDBusMessage::createMethodCall(settings_.service, adapter_, kGattManager,
                                        QStringLiteral("UnregisterApplication"))
         << QVariant::fromValue(QDBusObjectPath(appPath())));
  }
  applicationRegistered_ = false;
  // Without a service, a registration answer or a queued failure still to come is ignored.
  service_.reset();
  characteristicPaths_.clear();
}
