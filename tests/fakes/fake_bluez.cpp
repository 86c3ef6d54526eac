/*
 * Plays the BlueZ daemon on a D-Bus connection. Calls from programs enter through handle(), which
 * routes them by path and interface to the registration, property and disconnect handlers. The
 * public methods play the radio's side, and both sides change the same adapter, registration and
 * phone state, so their work runs on one queue thread. Registering and subscribing take several
 * steps: the fake asks the program something with call() and goes on in a callback, which first
 * checks whether the daemon is still up. Notifications come back by socket or by PropertiesChanged
 * signal and meet in received(); endSubscription() undoes either route. start() must come before
 * anything that needs an answer on the bus.
 */
#include "tests/fakes/fake_bluez.h"

#include "platform/dbus/inbox.h"
#include "platform/dbus/signal_sink.h"
#include "platform/dbus/values.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusUnixFileDescriptor>
#include <QJsonDocument>
#include <QSocketNotifier>

#include <atomic>

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace BluezNames;


// Error replies count as failed, and so do the timeouts and lost connections that Qt reports as
// error messages.
bool failed(const QDBusMessage& reply) { return reply.type() != QDBusMessage::ReplyMessage; }

// Qt hands back the existing connection when a name is used twice, so each start needs a fresh
// one. The counter is atomic because fakes on different threads may ask at once.
QString connectionName() {
  static std::atomic<int> next{0};
  return QStringLiteral("fake-bluez-%1").arg(next.fetch_add(1));
}

// Reads every datagram waiting on a socket; false once the other end has gone.
bool drain(int fd, const std::function<void(const QByteArray&)>& take) {
  char buffer[1024];
  for (;;) {
    // MSG_DONTWAIT lets the loop end with EAGAIN once the socket is empty, which counts as
    // success. A result of 0 is the hang-up, and errors other than the three named below count as
    // one too.
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) take(QByteArray(buffer, static_cast<qsizetype>(n)));
    else if (n == 0) return false;
    else return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  }
}

}  // namespace

FakeBluez::FakeBluez(QVersionNumber version, QString service, QString address)
    : version_(std::move(version)),
      service_(std::move(service)),
      address_(std::move(address)),
      queue_(std::make_unique<SerialQueue>(QStringLiteral("fake.bluez"))) {
  // The custom D-Bus types have to be known to Qt before a message carrying them is built or read.
  BluezTypes::registerAll();
  // Created on the queue so that it belongs to that thread. The notifiers, watchers and sinks
  // parented to it later need the same thread for their events.
  onQueue([this] { context_ = std::make_unique<QObject>(); });
}

// The order matters: stop() still needs the context and the queue, and the context must be
// destroyed on its own thread, so the queue goes last.
FakeBluez::~FakeBluez() {
  stop();
  onQueue([this] { context_.reset(); });
  queue_.reset();
}

// Sets up the object tree and the signal match first and claims the service name last, so a client
// that sees the name appear finds the objects already there. Phones, counters and the adapter's
// state carry over from an earlier run.
void FakeBluez::start() {
  onQueue([this] {
    // A second start without a stop changes nothing.
    if (bus_) return;
    bus_ = address_.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, connectionName())
                              : QDBusConnection::connectToBus(address_, connectionName());
    inbox_ = new DBusInbox(*queue_, [this](const QDBusMessage& message) { handle(message); });
    inbox_->setParent(context_.get());
    bus_->registerVirtualObject(QStringLiteral("/"), inbox_, QDBusConnection::SubPath);
    sink_ = new DBusSignalSink([this](const QDBusMessage& message) { signalled(message); }, context_.get());
    owners_ = new QObject(context_.get());
    // Empty service and path match PropertiesChanged from any sender, since the application is not
    // known yet. signalled() filters them.
    bus_->connect(QString(), QString(), kProperties, QStringLiteral("PropertiesChanged"), sink_,
                  SLOT(received(QDBusMessage)));
    bus_->interface()->registerService(service_);
  });
}

// Ends subscriptions while the connection is still up, then forgets the registrations, then
// releases whatever holds the connection. Nothing is announced to clients except that the bus name
// goes. phones_ keeps its entries, now disconnected, so their numbers stay valid.
void FakeBluez::stop() {
  onQueue([this] {
    if (!bus_) return;
    for (Phone& phone : phones_) disconnectPhone(phone, false);
    app_.reset();
    ad_.reset();
    notifying_ = false;
    // Calls still held are dropped without an answer, as their caller would see from a daemon that
    // exits.
    heldDisconnects_.clear();
    // Taken now because the name can't be asked for once bus_ is reset, and disconnectFromBus()
    // needs it.
    const QString name = bus_->name();
    bus_->unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
    inbox_->close();
    delete inbox_;
    delete sink_;
    // They hold the connection too; it closes only once they are gone.
    delete owners_;
    inbox_ = nullptr;
    sink_ = nullptr;
    owners_ = nullptr;
    bus_.reset();
    QDBusConnection::disconnectFromBus(name);
  });
}

// Powering off disconnects the phones before the property change is sent. Powering on does not
// bring them back; that takes reconnect().
void FakeBluez::setPowered(bool powered) {
  onQueue([this, powered] {
    if (!powered)
      for (Phone& phone : phones_) disconnectPhone(phone, true);
    powered_ = powered;
    // The registrations stay with the adapter, as in bluetoothd.
    emitSignal(adapterPath(), kProperties, QStringLiteral("PropertiesChanged"),
               {kAdapter, QVariantMap{{QStringLiteral("Powered"), powered}}, QStringList()});
  });
}

// The program is told twice over: Release goes to the advertisement object, and InterfacesRemoved
// goes out for the adapter. With adapter_ false, handle() then answers calls on the adapter's path
// with UnknownObject.
void FakeBluez::removeAdapter() {
  onQueue([this] {
    for (Phone& phone : phones_) disconnectPhone(phone, true);
    // ad_ is only set while bus_ is, as stop() clears both, so bus_ needs no check here.
    if (ad_) {
      QDBusMessage release =
          QDBusMessage::createMethodCall(ad_->owner, ad_->path, kAdvertisement, QStringLiteral("Release"));
      bus_->send(release);
    }
    ad_.reset();
    dropApplication();
    adapter_ = false;
    emitSignal(QStringLiteral("/"), kObjectManager, QStringLiteral("InterfacesRemoved"),
               {QVariant::fromValue(QDBusObjectPath(adapterPath())),
                QStringList{kAdapter, kGattManager, kAdvertisingManager}});
  });
}

// Registrations dropped by removeAdapter() do not return; a program has to register again after
// this signal.
void FakeBluez::addAdapter() {
  onQueue([this] {
    adapter_ = true;
    DBusInterfaces interfaces;
    interfaces.insert(kAdapter, adapterInterface());
    interfaces.insert(kGattManager, {});
    interfaces.insert(kAdvertisingManager, {});
    emitSignal(QStringLiteral("/"), kObjectManager, QStringLiteral("InterfacesAdded"),
               {QVariant::fromValue(QDBusObjectPath(adapterPath())), QVariant::fromValue(interfaces)});
  });
}

void FakeBluez::holdDisconnects(bool hold) {
  onQueue([this, hold] {
    holdDisconnects_ = hold;
    if (hold) return;
    // holdDisconnects_ is already false here, so disconnectCall() carries the calls out instead of
    // holding them again. The list is emptied first, so the loop runs over a copy that nothing
    // else changes.
    for (const QDBusMessage& message : std::exchange(heldDisconnects_, {})) disconnectCall(message);
  });
}

int FakeBluez::registrations() const { return onQueue([this] { return registrations_; }); }
int FakeBluez::alreadyExisting() const { return onQueue([this] { return alreadyExisting_; }); }
bool FakeBluez::applicationRegistered() const { return onQueue([this] { return app_.has_value(); }); }
DBusManagedObjects FakeBluez::application() const { return onQueue([this] { return lastApplication_; }); }
// An advertisement outlives a power-off but does not count as on air until power returns.
bool FakeBluez::advertising() const { return onQueue([this] { return ad_.has_value() && powered_; }); }
int FakeBluez::advertisements() const { return onQueue([this] { return advertisements_; }); }
QVariantMap FakeBluez::advertisement() const { return onQueue([this] { return lastAdvertisement_; }); }
QString FakeBluez::applicationOwner() const { return onQueue([this] { return app_ ? app_->owner : QString(); }); }
int FakeBluez::acquireCalls() const { return onQueue([this] { return acquireCalls_; }); }
int FakeBluez::startNotifyCalls() const { return onQueue([this] { return startNotifyCalls_; }); }

// at() throws std::out_of_range for a number that connectPhone() never returned. The same holds
// for the other methods that take a phone.
QString FakeBluez::devicePath(int phone) const { return onQueue([&] { return phones_.at(phone).path; }); }
bool FakeBluez::connected(int phone) const { return onQueue([&] { return phones_.at(phone).connected; }); }
bool FakeBluez::subscribed(int phone) const { return onQueue([&] { return phones_.at(phone).subscribed; }); }
bool FakeBluez::disconnectRequested(int phone) const {
  return onQueue([&] { return phones_.at(phone).disconnectRequested; });
}
int FakeBluez::notifications(int phone) const { return onQueue([&] { return phones_.at(phone).notifications; }); }
std::vector<QJsonObject> FakeBluez::messages(int phone) const {
  return onQueue([&] { return phones_.at(phone).messages; });
}
std::vector<QString> FakeBluez::answers(int phone) const { return onQueue([&] { return phones_.at(phone).answers; }); }

QVariantMap FakeBluez::adapterInterface() const {
  return {{QStringLiteral("Address"), QStringLiteral("00:1A:7D:DA:71:13")},
          {QStringLiteral("Name"), QStringLiteral("fake")},
          {QStringLiteral("Powered"), powered_}};
}

void FakeBluez::emitSignal(const QString& path, const QString& interface, const QString& member,
                           const QVariantList& args) {
  // Before start() and after stop() a signal is dropped, so methods such as connectPhone() then
  // only change state, which getManagedObjects() reports later.
  if (!bus_) return;
  QDBusMessage signal = QDBusMessage::createSignal(path, interface, member);
  signal.setArguments(args);
  bus_->send(signal);
}

// Sends without blocking and runs `done` on the queue thread when the reply or an error comes.
// Needs bus_ to be set. Other work, even stop(), can run in between, so a callback must check
// again whatever it relies on.
void FakeBluez::call(const QDBusMessage& message, std::function<void(const QDBusMessage&)> done) {
  auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(message), context_.get());
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context_.get(), [watcher, done = std::move(done)] {
    // Deletion is deferred to the event loop, so the watcher can still give its reply on the next
    // line.
    watcher->deleteLater();
    done(watcher->reply());
  });
}

void FakeBluez::handle(const QDBusMessage& message) {
  if (!bus_) return;
  const QString interface = message.interface();
  const QString member = message.member();
  const QString path = message.path();
  if (path == QLatin1String("/") && interface == kObjectManager) return getManagedObjects(message);
  // Calls on the adapter are matched only while it exists. Without it, RegisterApplication falls
  // through to UnknownObject at the end.
  if (adapter_ && path == adapterPath()) {
    if (interface == kProperties) return adapterProperties(message);
    if (interface == kGattManager && member == QLatin1String("RegisterApplication")) return registerApplication(message);
    if (interface == kGattManager && member == QLatin1String("UnregisterApplication")) return unregister(message, true);
    if (interface == kAdvertisingManager && member == QLatin1String("RegisterAdvertisement"))
      return registerAdvertisement(message);
    if (interface == kAdvertisingManager && member == QLatin1String("UnregisterAdvertisement"))
      return unregister(message, false);
  }
  if (interface == kDevice && member == QLatin1String("Disconnect")) return disconnectCall(message);
  bus_->send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"), path));
}

void FakeBluez::getManagedObjects(const QDBusMessage& message) {
  DBusManagedObjects objects;
  if (adapter_) {
    DBusInterfaces& adapter = objects[QDBusObjectPath(adapterPath())];
    adapter.insert(kAdapter, adapterInterface());
    adapter.insert(kGattManager, {});
    adapter.insert(kAdvertisingManager, {});
    for (const Phone& phone : phones_) {
      // A phone that hung up keeps its entry in phones_ but is not listed. With no adapter the
      // reply is an empty map.
      if (!phone.connected) continue;
      objects[QDBusObjectPath(phone.path)].insert(kDevice, {{QStringLiteral("Connected"), true}});
    }
  }
  bus_->send(message.createReply(QVariant::fromValue(objects)));
}

void FakeBluez::adapterProperties(const QDBusMessage& message) {
  const QVariantList args = message.arguments();
  if (message.member() == QLatin1String("GetAll")) {
    bus_->send(message.createReply(adapterInterface()));
  } else if (message.member() == QLatin1String("Get") && args.size() > 1) {
    // Get carries the interface name first and the property name second, hence index 1 and the
    // check for more than one argument.
    bus_->send(message.createReply(QVariant::fromValue(QDBusVariant(adapterInterface().value(args.at(1).toString())))));
  } else {
    // Set ends up here too: clients can't change the adapter, and its power changes only through
    // setPowered().
    bus_->send(message.createErrorReply(QStringLiteral("org.bluez.Error.NotPermitted"), {}));
  }
}

// Only the same program with the same path is refused as a duplicate. Another owner or path goes
// on, and takes the place of the current application once both reads have succeeded.
void FakeBluez::registerApplication(const QDBusMessage& message) {
  // On a received message service() is the sender's unique bus name, which later checks compare
  // with the owner.
  const QString owner = message.service();
  const QString path = message.arguments().value(0).value<QDBusObjectPath>().path();
  if (app_ && app_->owner == owner && app_->path == path) {
    ++alreadyExisting_;
    bus_->send(message.createErrorReply(QStringLiteral("org.bluez.Error.AlreadyExists"), QStringLiteral("Already Exists")));
    return;
  }
  // Like bluetoothd: read the application's objects before answering.
  call(QDBusMessage::createMethodCall(owner, path, kObjectManager, QStringLiteral("GetManagedObjects")),
       [this, message, owner, path](const QDBusMessage& reply) { applicationRead(message, owner, path, reply); });
}

void FakeBluez::applicationRead(const QDBusMessage& call, const QString& owner, const QString& path,
                                const QDBusMessage& reply) {
  if (!bus_) return;
  App app{owner, path, {}, {}, {}};
  // A failed read leaves the objects empty, so no paths are found and the registration is refused
  // below.
  if (!failed(reply) && !reply.arguments().isEmpty()) app.objects = BluezTypes::managedObjects(reply.arguments().at(0));
  for (auto it = app.objects.begin(); it != app.objects.end(); ++it) {
    // Flags are compared as whole strings: "write-without-response" alone does not make a
    // characteristic the write path. One characteristic with both "notify" and "write" serves as
    // both.
    const QStringList flags = it.value().value(kCharacteristic).value(QStringLiteral("Flags")).toStringList();
    if (flags.contains(QStringLiteral("notify"))) app.notifyPath = it.key().path();
    if (flags.contains(QStringLiteral("write"))) app.writePath = it.key().path();
  }
  if (app.notifyPath.isEmpty() || app.writePath.isEmpty()) {
    bus_->send(call.createErrorReply(QStringLiteral("org.bluez.Error.Failed"), QStringLiteral("No service")));
    return;
  }
  // … and the properties of the characteristic it will notify on.
  this->call(QDBusMessage::createMethodCall(owner, app.notifyPath, kProperties, QStringLiteral("GetAll")) << kCharacteristic,
             [this, call, app](const QDBusMessage& all) {
               // The daemon may have stopped while the application was answering.
               if (!bus_) return;
               if (failed(all)) {
                 bus_->send(call.createErrorReply(QStringLiteral("org.bluez.Error.Failed"), all.errorMessage()));
                 return;
               }
               // Must run before app_ is replaced: it closes the old application's sockets and may
               // send it StopNotify, for which app_ must still name the old one.
               dropApplication();
               app_ = app;
               watchOwner(app.owner);
               lastApplication_ = app.objects;
               ++registrations_;
               bus_->send(call.createReply());
             });
}

// Works like registerApplication() but with a single read. There is one advertisement at a time,
// so a later one with another owner or path replaces it.
void FakeBluez::registerAdvertisement(const QDBusMessage& message) {
  const QString owner = message.service();
  const QString path = message.arguments().value(0).value<QDBusObjectPath>().path();
  if (ad_ && ad_->owner == owner && ad_->path == path) {
    bus_->send(message.createErrorReply(QStringLiteral("org.bluez.Error.AlreadyExists"), QStringLiteral("Already Exists")));
    return;
  }
  call(QDBusMessage::createMethodCall(owner, path, kProperties, QStringLiteral("GetAll")) << kAdvertisement,
       [this, message, owner, path](const QDBusMessage& reply) {
         if (!bus_) return;
         if (failed(reply) || reply.arguments().isEmpty()) {
           bus_->send(message.createErrorReply(QStringLiteral("org.bluez.Error.Failed"), reply.errorMessage()));
           return;
         }
         ad_ = Ad{owner, path, DbusValues::map(reply.arguments().at(0))};
         watchOwner(owner);
         lastAdvertisement_ = ad_->properties;
         ++advertisements_;
         bus_->send(message.createReply());
       });
}

// Path and owner must both match, so one program can't remove another's registration; it gets
// DoesNotExist.
void FakeBluez::unregister(const QDBusMessage& message, bool application) {
  const QString path = message.arguments().value(0).value<QDBusObjectPath>().path();
  bool known = false;
  if (application && app_ && app_->path == path && app_->owner == message.service()) {
    dropApplication();
    known = true;
  } else if (!application && ad_ && ad_->path == path && ad_->owner == message.service()) {
    ad_.reset();
    known = true;
  }
  bus_->send(known ? message.createReply()
                   : message.createErrorReply(QStringLiteral("org.bluez.Error.DoesNotExist"), QStringLiteral("Does Not Exist")));
}

// Like bluetoothd, forget what a program registered once it leaves the bus.
void FakeBluez::watchOwner(const QString& owner) {
  // Each successful registration adds a watcher, which stays until its owner leaves the bus or
  // stop() deletes owners_. It can therefore outlive the registration, which is why the callback
  // compares owners before dropping anything.
  auto* watcher = new QDBusServiceWatcher(owner, *bus_, QDBusServiceWatcher::WatchForUnregistration, owners_);
  QObject::connect(watcher, &QDBusServiceWatcher::serviceUnregistered, context_.get(), [this, watcher, owner] {
    watcher->deleteLater();
    if (ad_ && ad_->owner == owner) ad_.reset();
    if (app_ && app_->owner == owner) dropApplication();
  });
}

// Subscriptions end first because endSubscription() needs app_ to send StopNotify. notifying_ is
// cleared even if no phone was subscribed; otherwise the next application would never be sent
// StartNotify.
void FakeBluez::dropApplication() {
  for (Phone& phone : phones_) endSubscription(phone);
  app_.reset();
  notifying_ = false;
}

void FakeBluez::disconnectCall(const QDBusMessage& message) {
  for (Phone& phone : phones_) {
    if (phone.path != message.path()) continue;
    // Recorded even when the call is held, so a test can see the request while the phone is still
    // connected.
    phone.disconnectRequested = true;
    if (holdDisconnects_) {
      heldDisconnects_.push_back(message);
      return;
    }
    // The Connected change is sent before the reply. For a phone already gone this does nothing
    // and the call still succeeds.
    disconnectPhone(phone, true);
    bus_->send(message.createReply());
    return;
  }
  bus_->send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"), message.path()));
}

int FakeBluez::connectPhone(int mtu) {
  return onQueue([this, mtu] {
    Phone phone;
    // The number is the phone's index in two upper-case hex digits: phone 0 ends in 00, phone 10
    // in 0A, phone 31 in 1F.
    phone.path = QStringLiteral("/org/bluez/hci0/dev_5C_F3_70_00_00_") +
                 QString::number(phones_.size(), 16).rightJustified(2, QLatin1Char('0')).toUpper();
    phone.mtu = mtu;
    // Entries are never erased, so an index stays valid. Growing the vector can move them, though,
    // so callbacks that run later must capture the index and not a Phone reference.
    phones_.push_back(phone);
    DBusInterfaces interfaces;
    interfaces.insert(kDevice, {{QStringLiteral("Connected"), true}});
    emitSignal(QStringLiteral("/"), kObjectManager, QStringLiteral("InterfacesAdded"),
               {QVariant::fromValue(QDBusObjectPath(phone.path)), QVariant::fromValue(interfaces)});
    return static_cast<int>(phones_.size()) - 1;
  });
}

void FakeBluez::setMtu(int phone, int mtu) {
  onQueue([&] { phones_.at(phone).mtu = mtu; });
}

// The options sent with AcquireNotify and WriteValue. The mtu is a quint16 because D-Bus tells
// integer types apart and this one is a uint16. The fake only reports it; write() does not check
// lengths against it.
QVariantMap FakeBluez::notifyOptions(const Phone& phone) const {
  return {{QStringLiteral("device"), QVariant::fromValue(QDBusObjectPath(phone.path))},
          {QStringLiteral("mtu"), QVariant::fromValue(static_cast<quint16>(phone.mtu))},
          {QStringLiteral("link"), QStringLiteral("LE")}};
}

void FakeBluez::subscribe(int index) {
  onQueue([this, index] {
    Phone& phone = phones_.at(index);
    // Does nothing without an application, a connection or power; the phone then stays
    // unsubscribed and the test has to call again.
    if (!app_ || !phone.connected || !powered_) return;
    // The phone has enabled notifications; from here on every broadcast reaches it.
    phone.subscribed = true;
    // Before 5.76 a second phone joins the open socket without another AcquireNotify. If the
    // application refused sockets, sharedSocket_ stays -1 and the next phone asks again.
    if (!several() && sharedSocket_ >= 0) return;
    ++acquireCalls_;
    call(QDBusMessage::createMethodCall(app_->owner, app_->notifyPath, kCharacteristic, QStringLiteral("AcquireNotify"))
             << notifyOptions(phone),
         [this, index](const QDBusMessage& reply) { acquired(index, reply); });
  });
}

void FakeBluez::acquired(int index, const QDBusMessage& reply) {
  Phone& phone = phones_.at(index);
  // The application may have left or the daemon stopped while the call was under way.
  if (!bus_ || !app_) return;
  if (failed(reply)) {
    // With two phones before 5.76 and an application that refuses sockets, acquireCalls_ reaches 2
    // but startNotifyCalls_ only 1, because notifying_ is already set at the second refusal.
    if (!notifying_) startNotify();
    return;
  }
  // The reply owns its descriptor and closes it when destroyed, so the fake keeps a duplicate. A
  // reply without a descriptor gives -1 here and ends below.
  const int fd = ::dup(reply.arguments().value(0).value<QDBusUnixFileDescriptor>().fileDescriptor());
  if (fd < 0) return;
  // The phone left before the answer came. Closing the duplicate tells the application that nobody
  // listens.
  if (!phone.subscribed) {
    ::close(fd);
    return;
  }
  if (several()) watchSocket(index, fd);
  else broadcastSocket(fd);
}

void FakeBluez::startNotify() {
  // Set without waiting for an answer, so signalled() accepts value changes from now on.
  notifying_ = true;
  ++startNotifyCalls_;
  bus_->send(QDBusMessage::createMethodCall(app_->owner, app_->notifyPath, kCharacteristic, QStringLiteral("StartNotify")));
}

// Takes ownership of fd, which endSubscription() closes.
void FakeBluez::watchSocket(int index, int fd) {
  Phone& phone = phones_.at(index);
  phone.fd = fd;
  phone.watch = new QSocketNotifier(fd, QSocketNotifier::Read, context_.get());
  QObject::connect(phone.watch, &QSocketNotifier::activated, context_.get(), [this, index] {
    Phone& phone = phones_.at(index);
    // A hang-up by the application ends this phone's subscription but leaves the phone connected.
    if (!drain(phone.fd, [&](const QByteArray& value) { received(phone, value); })) endSubscription(phone);
  });
}

void FakeBluez::broadcastSocket(int fd) {
  sharedSocket_ = fd;
  sharedWatch_ = new QSocketNotifier(fd, QSocketNotifier::Read, context_.get());
  QObject::connect(sharedWatch_, &QSocketNotifier::activated, context_.get(), [this] {
    // One datagram is one notification to each subscriber: with phones 0 and 1 subscribed, both
    // counts go up by one.
    drain(sharedSocket_, [this](const QByteArray& value) {
      for (Phone& phone : phones_)
        if (phone.subscribed) received(phone, value);
    });
  });
}

void FakeBluez::signalled(const QDBusMessage& message) {
  // Before 5.76 an application notifies by changing the characteristic's Value,
  // and bluetoothd sends it to every subscriber.
  if (!app_ || message.service() != app_->owner || message.path() != app_->notifyPath || !notifying_) return;
  // The arguments of PropertiesChanged are the interface, the changed values and the invalidated
  // names; the first two are used here.
  if (message.arguments().size() < 2 || message.arguments().at(0).toString() != kCharacteristic) return;
  const QVariantMap changed = DbusValues::map(message.arguments().at(1));
  // Changes to other properties are not notifications.
  if (!changed.contains(QStringLiteral("Value"))) return;
  const QByteArray value = changed.value(QStringLiteral("Value")).toByteArray();
  for (Phone& phone : phones_)
    if (phone.subscribed) received(phone, value);
}

// notifications counts single values, while messages grows only when push() yields a whole text. A
// message that arrives in three chunks adds three to the first and one to the second.
void FakeBluez::received(Phone& phone, const QByteArray& value) {
  ++phone.notifications;
  if (const auto whole = PhoneChunks::push(phone.inbox, value)) {
    phone.messages.push_back(QJsonDocument::fromJson(*whole).object());
  }
}

// May be called for a phone without a subscription, and twice in a row. The phone's own socket
// exists from 5.76 on; the part after the version check handles what subscribers share before
// that.
void FakeBluez::endSubscription(Phone& phone) {
  // Remembered so that a phone that never subscribed can't close the shared socket.
  const bool was = phone.subscribed;
  phone.subscribed = false;
  if (phone.watch) {
    // It may be the notifier whose signal is running now.
    phone.watch->setEnabled(false);
    phone.watch->deleteLater();
    phone.watch = nullptr;
  }
  if (phone.fd >= 0) {
    ::close(phone.fd);  // the application sees the hang-up
    // Reset so that a later call can't close a descriptor that has since reused the number.
    phone.fd = -1;
  }
  if (!was || several()) return;
  // If phones 0 and 1 share the socket and 0 leaves, the loop finds 1 and keeps it open; when 1
  // leaves too, the socket is closed.
  for (const Phone& other : phones_)
    if (other.subscribed) return;
  // The last subscriber has gone.
  if (sharedSocket_ >= 0) {
    sharedWatch_->setEnabled(false);
    sharedWatch_->deleteLater();
    sharedWatch_ = nullptr;
    ::close(sharedSocket_);
    sharedSocket_ = -1;
  }
  // StopNotify only answers an earlier StartNotify; an application that gave a socket learns from
  // its closing.
  if (notifying_ && app_ && bus_) {
    notifying_ = false;
    bus_->send(QDBusMessage::createMethodCall(app_->owner, app_->notifyPath, kCharacteristic, QStringLiteral("StopNotify")));
  }
}

void FakeBluez::disconnectPhone(Phone& phone, bool announce) {
  // Keeps a second disconnect from announcing Connected=false again.
  if (!phone.connected) return;
  endSubscription(phone);
  phone.connected = false;
  // Left out when something else tells the clients: the daemon's name going in stop(), or
  // InterfacesRemoved in removeDevice().
  if (announce) {
    emitSignal(phone.path, kProperties, QStringLiteral("PropertiesChanged"),
               {kDevice, QVariantMap{{QStringLiteral("Connected"), false}}, QStringList()});
  }
}

// The phone's own departure, so disconnectRequested stays as it was.
void FakeBluez::hangUp(int phone) {
  onQueue([&] { disconnectPhone(phones_.at(phone), true); });
}

// The subscription does not come back: subscribe() has to be called again. Messages, answers and
// counts from before are kept.
void FakeBluez::reconnect(int index) {
  onQueue([&] {
    Phone& phone = phones_.at(index);
    if (phone.connected) return;
    phone.connected = true;
    phone.disconnectRequested = false;
    emitSignal(phone.path, kProperties, QStringLiteral("PropertiesChanged"),
               {kDevice, QVariantMap{{QStringLiteral("Connected"), true}}, QStringList()});
  });
}

void FakeBluez::removeDevice(int index) {
  onQueue([&] {
    Phone& phone = phones_.at(index);
    // The entry stays in phones_ as disconnected, so the numbers of the other phones do not shift.
    disconnectPhone(phone, false);
    emitSignal(QStringLiteral("/"), kObjectManager, QStringLiteral("InterfacesRemoved"),
               {QVariant::fromValue(QDBusObjectPath(phone.path)), QStringList{kDevice}});
  });
}

// Needs a connected phone but no subscription, and is dropped without an application. With a
// response it returns before the answer is in, so a test must wait for answers() to grow.
void FakeBluez::write(int index, const QByteArray& value, int offset, bool withResponse) {
  onQueue([&] {
    Phone& phone = phones_.at(index);
    if (!app_ || !phone.connected) return;
    QVariantMap options = notifyOptions(phone);
    // Offset 0 is left out, so an ordinary write carries only the device, mtu and link options.
    if (offset != 0) options.insert(QStringLiteral("offset"), QVariant::fromValue(static_cast<quint16>(offset)));
    QDBusMessage message =
        QDBusMessage::createMethodCall(app_->owner, app_->writePath, kCharacteristic, QStringLiteral("WriteValue"));
    message << value << options;
    if (!withResponse) {
      // Write without response: bluetoothd expects no answer.
      bus_->send(message);
      return;
    }
    call(message, [this, index](const QDBusMessage& reply) {
      phones_.at(index).answers.push_back(failed(reply) ? reply.errorName() : QString());
    });
  });
}

// Each chunk enters the queue by its own write(), without response, in the order split() gives
// them. Calls from other threads can fall between two chunks.
void FakeBluez::send(int phone, const QJsonObject& message, std::uint8_t id, int payload) {
  for (const QByteArray& chunk : PhoneChunks::split(QJsonDocument(message).toJson(QJsonDocument::Compact), id, payload))
    write(phone, chunk);
}
