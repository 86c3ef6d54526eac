#pragma once

#include "platform/bluez/types.h"
#include "platform/core/serial_queue.h"
#include "tests/fakes/phone_chunks.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QJsonObject>
#include <QVersionNumber>

#include <memory>
#include <optional>
#include <vector>

class DBusInbox;
class DBusSignalSink;
class QSocketNotifier;

// A bluetoothd of a chosen version on the test desktop's system bus, under a
// bus name of the test's choosing, with one adapter and simulated phones.
// It speaks to a registered application as bluetoothd does: it reads the
// application's objects before it answers the registration, subscribes phones
// with AcquireNotify (from 5.76 on one socket per phone; before, only while
// no socket exists, falling back to StartNotify and sending every
// notification to every subscriber), and writes with WriteValue.
//
// It runs on a thread of its own; every call may come from any thread.
// Phones are numbered from 0 in the order they connect.
class FakeBluez final {
public:
  // On the system bus, or on the bus at `address` when one is given.
  FakeBluez(QVersionNumber version, QString service, QString address = {});
  ~FakeBluez();
  FakeBluez(const FakeBluez&) = delete;
  FakeBluez& operator=(const FakeBluez&) = delete;

  // The daemon starts (claims its bus name) and exits (everything it held
  // goes, its phones are disconnected).
  void start();
  void stop();
  void setPowered(bool powered);
  void removeAdapter();
  void addAdapter();
  // While held, Device1.Disconnect leaves the phone connected and unanswered.
  void holdDisconnects(bool hold);

  // What applications registered.
  int registrations() const;       // RegisterApplication answered with success
  int alreadyExisting() const;     // … refused as AlreadyExists
  bool applicationRegistered() const;
  DBusManagedObjects application() const;  // the objects read for the last registration
  bool advertising() const;
  int advertisements() const;      // RegisterAdvertisement answered with success
  QVariantMap advertisement() const;  // the properties read for the last one
  QString applicationOwner() const;

  // Phones.
  int connectPhone(int mtu = 185);
  void subscribe(int phone);
  void write(int phone, const QByteArray& value, int offset = 0, bool withResponse = false);
  void send(int phone, const QJsonObject& message, std::uint8_t id, int payload = 100);
  void setMtu(int phone, int mtu);
  void hangUp(int phone);
  // The phone connects again under the same address (and Device1 object).
  void reconnect(int phone);
  // bluetoothd forgets the phone: its Device1 object goes.
  void removeDevice(int phone);
  QString devicePath(int phone) const;
  bool connected(int phone) const;
  bool subscribed(int phone) const;
  bool disconnectRequested(int phone) const;  // the host called Device1.Disconnect
  int notifications(int phone) const;
  std::vector<QJsonObject> messages(int phone) const;
  // Answers to writes with response: "" for success, else the error's name.
  std::vector<QString> answers(int phone) const;
  int acquireCalls() const;
  int startNotifyCalls() const;

private:
  struct Phone {
    QString path;
    int mtu = 23;
    bool connected = true;
    bool subscribed = false;
    bool disconnectRequested = false;
    int fd = -1;
    QSocketNotifier* watch = nullptr;
    PhoneChunks::Inbox inbox;
    int notifications = 0;
    std::vector<QJsonObject> messages;
    std::vector<QString> answers;
  };
  struct App {
    QString owner, path, writePath, notifyPath;
    DBusManagedObjects objects;
  };
  struct Ad {
    QString owner, path;
    QVariantMap properties;
  };

  bool several() const { return version_ >= QVersionNumber(5, 76); }
  QString adapterPath() const { return QStringLiteral("/org/bluez/hci0"); }
  template <class F>
  auto onQueue(F&& fn) const {
    return queue_->sync(std::forward<F>(fn));
  }

  void handle(const QDBusMessage& message);
  void getManagedObjects(const QDBusMessage& message);
  void adapterProperties(const QDBusMessage& message);
  void registerApplication(const QDBusMessage& message);
  void applicationRead(const QDBusMessage& call, const QString& owner, const QString& path,
                       const QDBusMessage& reply);
  void registerAdvertisement(const QDBusMessage& message);
  void unregister(const QDBusMessage& message, bool application);
  void disconnectCall(const QDBusMessage& message);
  void signalled(const QDBusMessage& message);

  void call(const QDBusMessage& message, std::function<void(const QDBusMessage&)> done);
  void emitSignal(const QString& path, const QString& interface, const QString& member, const QVariantList& args);
  QVariantMap adapterInterface() const;
  QVariantMap notifyOptions(const Phone& phone) const;
  void acquired(int phone, const QDBusMessage& reply);
  void startNotify();
  void watchSocket(int phone, int fd);
  void broadcastSocket(int fd);
  void received(Phone& phone, const QByteArray& value);
  void endSubscription(Phone& phone);
  void disconnectPhone(Phone& phone, bool announce);
  void dropApplication();
  void watchOwner(const QString& owner);

  const QVersionNumber version_;
  const QString service_;
  const QString address_;

  // Only touched on the queue.
  std::optional<QDBusConnection> bus_;
  DBusInbox* inbox_ = nullptr;
  DBusSignalSink* sink_ = nullptr;
  QObject* owners_ = nullptr;  // parent of the watchers of registered programs
  std::unique_ptr<QObject> context_;
  bool adapter_ = true;
  bool powered_ = true;
  bool holdDisconnects_ = false;
  std::vector<QDBusMessage> heldDisconnects_;
  std::optional<App> app_;
  std::optional<Ad> ad_;
  DBusManagedObjects lastApplication_;
  QVariantMap lastAdvertisement_;
  int registrations_ = 0, alreadyExisting_ = 0, advertisements_ = 0;
  int acquireCalls_ = 0, startNotifyCalls_ = 0;
  bool notifying_ = false;
  int sharedSocket_ = -1;  // before 5.76: the one socket every subscriber shares
  QSocketNotifier* sharedWatch_ = nullptr;
  std::vector<Phone> phones_;

  std::unique_ptr<SerialQueue> queue_;
};
