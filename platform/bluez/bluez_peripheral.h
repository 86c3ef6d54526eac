#pragma once

#include "platform/bluez/peripheral.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVersionNumber>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

class DBusInbox;
class DBusSignalSink;
class QDBusServiceWatcher;
class QObject;
class QSocketNotifier;

// What a BlueZ peripheral needs to know about its surroundings; the defaults
// are those of a real computer.
struct BluezSettings {
  QString service = QStringLiteral("org.bluez");  // the bus name of bluetoothd
  // The bluetoothd's version; unset: read from the running daemon.
  std::optional<QVersionNumber> version;
  // How long a phone that is not let in keeps the only slot against a
  // newcomer, and the clock (seconds) that measures it.
  double strangerSeconds = 60;
  std::function<double()> clock;  // unset: the monotonic clock
  // Notifications each phone may take per refill, and the refill's period.
  int budget = 8;
  double refillSeconds = 0.05;
};

// The peripheral over BlueZ on the system bus: a GATT application and an LE
// advertisement of our own, registered with the adapter.
//
// From 5.76 on bluetoothd gives every phone its own notification socket, so
// each phone gets only what is meant for it. Older versions send every
// notification to every subscriber; there only one phone is served at a time
// and any further subscriber is disconnected before anything is sent.
class BluezPeripheral final : public Peripheral {
public:
  static PeripheralFactory factory(BluezSettings settings = {});
  // The version of the installed bluetoothd (/usr/libexec/bluetooth/,
  // /usr/lib/bluetooth/ or /usr/sbin/), read once.
  static std::optional<QVersionNumber> installedVersion();
  // The version of the daemon running as process `pid` (see daemonProgram),
  // else the installed one's.
  static std::optional<QVersionNumber> daemonVersion(std::optional<quint32> pid);
  // The program a process's command line (/proc/PID/cmdline) names, when it
  // is an absolute path to a regular file named "bluetoothd" that root owns
  // and nobody else may write; else empty.
  static QString daemonProgram(const QByteArray& commandLine);
  // What `program --version` prints, read as a version.
  static std::optional<QVersionNumber> versionOf(const QString& program);
  // The version in what `bluetoothd --version` prints ("5.66").
  static std::optional<QVersionNumber> parseVersion(const QString& printed);
  // Whether that version can address one phone among several.
  static bool servesSeveral(const std::optional<QVersionNumber>& version);

  // On `queue`, which it lives on and reports on.
  BluezPeripheral(Delegate& delegate, SerialQueue& queue, BluezSettings settings);
  ~BluezPeripheral() override;
  BluezPeripheral(const BluezPeripheral&) = delete;
  BluezPeripheral& operator=(const BluezPeripheral&) = delete;

  State state() const override { return state_; }
  void addService(const Service& service) override;
  void startAdvertising(const Advertisement& advertisement) override;
  void stopAdvertising() override;
  void removeAllServices() override;
  bool updateValue(const QByteArray& value, const QUuid& characteristic,
                   const std::optional<std::vector<QUuid>>& centrals) override;
  void respond(const WriteRequest& request, Result result) override;
  void admit(const QUuid& central) override;

private:
  struct Socket {
    int fd = -1;
    QSocketNotifier* watch = nullptr;
  };

  // The daemon and its adapter (bluez_peripheral.cpp).
  void call(const QDBusMessage& message, std::function<void(const QDBusMessage& reply)> done);
  void send(const QDBusMessage& message);
  // Runs fn on the queue after `seconds`, unless this peripheral is gone by then.
  void later(std::function<void()> fn, double seconds = 0);
  void daemonAppeared();
  void readObjects();
  void objectsRead(const QDBusMessage& reply);
  void daemonVanished();
  void signalled(const QDBusMessage& message);
  void interfacesAdded(const QDBusMessage& message);
  void interfacesRemoved(const QDBusMessage& message);
  void propertiesChanged(const QDBusMessage& message);
  void adapterGone();
  void settle();
  void registerApplication();
  void registerAdvertisement();

  // Our own objects and the calls bluetoothd makes on them (bluez_peripheral_objects.cpp).
  void handle(const QDBusMessage& message);
  QString appPath() const { return root_ + QStringLiteral("/app"); }
  QString advertisementPath() const { return root_ + QStringLiteral("/advertisement"); }
  std::map<QString, std::map<QString, QVariantMap>> objects() const;
  void reply(const QDBusMessage& message, const QVariantList& arguments = {});
  void refuse(const QDBusMessage& message, const QString& error);
  void properties(const QDBusMessage& message);
  void managedObjects(const QDBusMessage& message);
  void writeValue(const QDBusMessage& message);
  void acquireNotify(const QDBusMessage& message);
  void startNotify(const QDBusMessage& message);
  void stopNotify(const QDBusMessage& message);
  Central central(const QString& device, const QVariantMap& options);
  bool writable(const QUuid& characteristic) const;

  // Phones (bluez_peripheral_centrals.cpp).
  void socketSubscriber(const QString& device, int fd);
  void learnedSubscriber(const QString& device);
  void unsubscribe(QString device);  // a copy: it may be handed owner_ itself
  void deviceLeft(const QString& device);
  void disconnected(const QString& device);
  void expel(const QString& device);
  double now() const;
  void closeSocket(const QString& device);
  bool deliver(const QByteArray& value, const std::optional<std::vector<QUuid>>& centrals);
  bool broadcast(const QByteArray& value, const QString& path, const std::optional<std::vector<QUuid>>& centrals);
  bool takeBudget(const std::vector<QString>& devices);
  void refuse();
  void refill();
  void releaseHold();

  Delegate& delegate_;
  SerialQueue& queue_;
  const BluezSettings settings_;
  bool several_;  // one socket per phone; chosen whenever bluetoothd appears
  QDBusConnection bus_;
  const QString root_;
  std::shared_ptr<bool> alive_;  // queued tasks run only while this lives
  std::unique_ptr<QObject> context_;  // parent of watchers and pending calls
  DBusInbox* inbox_ = nullptr;
  DBusSignalSink* sink_ = nullptr;
  QDBusServiceWatcher* watcher_ = nullptr;

  State state_ = State::unknown;
  bool reported_ = false;
  std::uint64_t session_ = 0;  // counts the daemon's appearances; stale replies are dropped
  bool daemon_ = false;
  QString daemonName_;  // bluetoothd's unique name: the only caller we answer
  QUuid notifyCharacteristic_;
  QString adapter_;
  bool powered_ = false;
  std::optional<Service> service_;
  std::map<QUuid, QString> characteristicPaths_;
  std::optional<Advertisement> advertisement_;
  bool applicationRegistered_ = false;
  bool advertisementRegistered_ = false;

  std::map<QString, int> mtu_;                  // by Device1 path
  std::map<QUuid, QString> devices_;            // identifier → Device1 path
  std::map<std::uint64_t, QDBusMessage> writes_;  // writes waiting for an answer
  std::uint64_t nextWrite_ = 1;

  // From 5.76 on: one socket per subscribed phone.
  std::map<QString, Socket> sockets_;
  // Before 5.76: the one phone served, and those being disconnected.
  QString owner_;
  bool ownerLetIn_ = false;
  double ownerSince_ = 0;
  std::set<QString> leaving_;
  bool notifying_ = false;

  // Pacing: notifications used per phone in the window that began at
  // windowStart_ (seconds of now()).
  std::map<QString, int> used_;
  std::optional<double> windowStart_;
  // The window whose end the timer tells, while one is queued.
  std::optional<double> refillFor_;
  bool wanting_ = false;
};
