#pragma once

#include "platform/bluez/peripheral.h"

#include <QJsonObject>

#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

class SerialQueue;

// An in-memory Bluetooth world for the link's tests: the peripherals it makes
// keep their records here, and the test scripts the phones, the adapter's
// state, failures and the transmit queue's refusals. Scripting calls may come
// from any thread; each reaches the link as a callback on its queue, in order.
class MemoryBluetooth final {
public:
  using State = Peripheral::State;
  using Central = Peripheral::Central;

  struct Notification {
    QByteArray value;
    std::optional<std::vector<QUuid>> targets;
    std::set<QUuid> subscribers;  // who was subscribed when it went out
  };

  explicit MemoryBluetooth(State initial = State::poweredOn);
  ~MemoryBluetooth();
  MemoryBluetooth(const MemoryBluetooth&) = delete;
  MemoryBluetooth& operator=(const MemoryBluetooth&) = delete;

  PeripheralFactory factory();

  // Scripting.
  void setState(State state);
  void failNextAddService();
  void failNextAdvertising();
  void subscribe(const Central& central);
  void unsubscribe(const Central& central);
  // The phone's connection ends: an unsubscription first when it had subscribed.
  void disconnect(const Central& central);
  void write(const Central& central, const std::optional<QByteArray>& value, int offset = 0);
  // One message as chunks of `size` payload bytes, each in a write of its own.
  void send(const Central& central, const QByteArray& message, std::uint8_t id, int size = 100);
  void send(const Central& central, const QJsonObject& message, std::uint8_t id, int size = 100);
  // Accepts this many more notifications, then refuses; negative: never refuses.
  void acceptOnly(int count);
  // Each phone takes this many notifications until the next ready(), as
  // a real peripheral paces them per phone; 0: no pacing.
  void pace(int perPhone);
  // Room again in the transmit queue (and a fresh pace): the ready callback follows.
  void ready();

  // Records.
  void forgetRecords();
  std::size_t notificationCount() const;
  int managers() const;
  int stops() const;
  int removals() const;
  std::vector<Peripheral::Service> services() const;
  std::vector<Peripheral::Advertisement> advertisements() const;
  std::vector<Notification> notifications() const;
  std::vector<std::pair<std::uint64_t, Peripheral::Result>> responses() const;
  // The messages that reached this central, joined from its notifications.
  std::vector<QJsonObject> messagesFor(const QUuid& central) const;
  // The "t" of each of them.
  std::vector<QString> kindsFor(const QUuid& central) const;

private:
  class Fake;
  friend class Fake;

  void post(std::function<void(Peripheral::Delegate&, Peripheral&)> callback);

  mutable std::mutex lock_;
  State state_;
  SerialQueue* queue_ = nullptr;
  Peripheral::Delegate* delegate_ = nullptr;
  Peripheral* current_ = nullptr;  // only replaced on the link's queue
  int managers_ = 0, stops_ = 0, removals_ = 0;
  bool failAdd_ = false, failAdvertising_ = false;
  int budget_ = -1;
  int pace_ = 0;
  std::map<QUuid, int> paced_;  // notifications per phone since the last ready()
  std::uint64_t nextHandle_ = 1;
  std::set<QUuid> subscribers_;
  std::vector<Peripheral::Service> services_;
  std::vector<Peripheral::Advertisement> advertisements_;
  std::vector<Notification> notifications_;
  std::vector<std::pair<std::uint64_t, Peripheral::Result>> responses_;
};
