/*
 * Plays the Bluetooth stack between a test and the link. The link's calls on a Fake are recorded
 * in the MemoryBluetooth that made it; outcomes and scripted phone events go back through post(),
 * which runs the delegate on the link's queue. lock_ is not recursive, so it is released before
 * post() and before a delegate runs, as both can lead to code that takes it again. The world must
 * outlive its peripherals and queued callbacks, which refer to it without owning it.
 */
#include "tests/fakes/memory_bluetooth.h"

#include "link/frame.h"
#include "platform/core/serial_queue.h"

#include <QJsonDocument>

class MemoryBluetooth::Fake final : public Peripheral {
public:
  explicit Fake(MemoryBluetooth& world) : world_(world) {}
  ~Fake() override {
    std::lock_guard guard(world_.lock_);
    // A replacement may be made before the old peripheral is destroyed; current_ then names the
    // new one and must stay.
    if (world_.current_ == this) world_.current_ = nullptr;
  }

  State state() const override {
    std::lock_guard guard(world_.lock_);
    return world_.state_;
  }
  void addService(const Service& service) override {
    bool failed;
    {
      std::lock_guard guard(world_.lock_);
      world_.services_.push_back(service);
      // Reading the flag also clears it, so one scripted failure hits one call. The service is
      // recorded even when it fails.
      failed = std::exchange(world_.failAdd_, false);
    }
    world_.post([service, failed](Delegate& d, Peripheral& p) { d.peripheralDidAddService(p, service, failed); });
  }
  void startAdvertising(const Advertisement& advertisement) override {
    bool failed;
    {
      std::lock_guard guard(world_.lock_);
      world_.advertisements_.push_back(advertisement);
      failed = std::exchange(world_.failAdvertising_, false);
    }
    world_.post([failed](Delegate& d, Peripheral& p) { d.peripheralDidStartAdvertising(p, failed); });
  }
  void stopAdvertising() override {
    std::lock_guard guard(world_.lock_);
    ++world_.stops_;
  }
  void removeAllServices() override {
    std::lock_guard guard(world_.lock_);
    ++world_.removals_;
  }
  bool updateValue(const QByteArray& value, const QUuid&, const std::optional<std::vector<QUuid>>& centrals) override {
    std::lock_guard guard(world_.lock_);
    // Zero refuses and records nothing; a negative budget is not counted down below, so it never
    // runs out.
    if (world_.budget_ == 0) return false;
    if (world_.pace_ > 0 && centrals) {
      // All targets are checked before any is counted, so a refused value uses up nobody's share.
      // At a pace of 2, with one phone at 2 and another at 0, a value for both is refused and the
      // counts stay 2 and 0.
      for (const QUuid& id : *centrals)
        if (world_.paced_[id] >= world_.pace_) return false;
      for (const QUuid& id : *centrals) ++world_.paced_[id];
    }
    if (world_.budget_ > 0) --world_.budget_;
    world_.notifications_.push_back({value, centrals, world_.subscribers_});
    return true;
  }
  void respond(const WriteRequest& request, Result result) override {
    std::lock_guard guard(world_.lock_);
    world_.responses_.emplace_back(request.handle, result);
  }

private:
  MemoryBluetooth& world_;
};

MemoryBluetooth::MemoryBluetooth(State initial) : state_(initial) {}
MemoryBluetooth::~MemoryBluetooth() = default;

PeripheralFactory MemoryBluetooth::factory() {
  return [this](Peripheral::Delegate& delegate, SerialQueue& queue) -> std::unique_ptr<Peripheral> {
    auto fake = std::make_unique<Fake>(*this);
    {
      std::lock_guard guard(lock_);
      queue_ = &queue;
      delegate_ = &delegate;
      current_ = fake.get();
      ++managers_;
    }
    // Like the real one, a new peripheral reports its state on its own.
    post([](Peripheral::Delegate& d, Peripheral& p) { d.peripheralDidUpdateState(p); });
    return fake;
  };
}

void MemoryBluetooth::post(std::function<void(Peripheral::Delegate&, Peripheral&)> callback) {
  SerialQueue* queue;
  {
    std::lock_guard guard(lock_);
    queue = queue_;
  }
  // Callbacks posted before the factory has run are dropped, though state_ and subscribers_ keep
  // what was scripted.
  if (!queue) return;
  queue->async([this, callback = std::move(callback)] {
    Peripheral* peripheral;
    Peripheral::Delegate* delegate;
    {
      std::lock_guard guard(lock_);
      // Looked up when the callback runs, not when it was posted: an event posted before a
      // peripheral was replaced reaches its successor, and one that finds no peripheral is
      // dropped.
      peripheral = current_;
      delegate = delegate_;
    }
    // Peripherals are dropped on this queue only, so this one is still alive.
    if (peripheral) callback(*delegate, *peripheral);
  });
}

void MemoryBluetooth::setState(State state) {
  {
    std::lock_guard guard(lock_);
    state_ = state;
  }
  post([](Peripheral::Delegate& d, Peripheral& p) { d.peripheralDidUpdateState(p); });
}

void MemoryBluetooth::failNextAddService() {
  std::lock_guard guard(lock_);
  failAdd_ = true;
}

void MemoryBluetooth::failNextAdvertising() {
  std::lock_guard guard(lock_);
  failAdvertising_ = true;
}

static const QUuid& notifyUuid() {
  static const QUuid uuid(QStringLiteral("6F8C2E10-1B4A-4D77-9A31-5C0E7B2D44A3"));
  return uuid;
}

void MemoryBluetooth::subscribe(const Central& central) {
  {
    std::lock_guard guard(lock_);
    // The set changes at once and the callback comes later, so an untargeted notification sent in
    // between already counts this phone.
    subscribers_.insert(central.identifier);
  }
  post([central](Peripheral::Delegate& d, Peripheral& p) { d.peripheralCentralDidSubscribe(p, central, notifyUuid()); });
}

void MemoryBluetooth::unsubscribe(const Central& central) {
  {
    std::lock_guard guard(lock_);
    subscribers_.erase(central.identifier);
  }
  post([central](Peripheral::Delegate& d, Peripheral& p) {
    d.peripheralCentralDidUnsubscribe(p, central, notifyUuid());
  });
}

void MemoryBluetooth::disconnect(const Central& central) {
  bool was;
  {
    std::lock_guard guard(lock_);
    // Remembered here because the set no longer tells once the callback runs. Both callbacks share
    // one task, so no other event comes between them.
    was = subscribers_.erase(central.identifier) > 0;
  }
  post([central, was](Peripheral::Delegate& d, Peripheral& p) {
    if (was) d.peripheralCentralDidUnsubscribe(p, central, notifyUuid());
    d.peripheralCentralDidDisconnect(p, central);
  });
}

void MemoryBluetooth::write(const Central& central, const std::optional<QByteArray>& value, int offset) {
  Peripheral::WriteRequest request{central, offset, value, 0};
  {
    std::lock_guard guard(lock_);
    // Handles count up from 1; respond() records the same number, which lets a test match a result
    // to its write.
    request.handle = nextHandle_++;
  }
  post([request](Peripheral::Delegate& d, Peripheral& p) { d.peripheralDidReceiveWrite(p, {request}); });
}

void MemoryBluetooth::send(const Central& central, const QByteArray& message, std::uint8_t id, int size) {
  for (const QByteArray& chunk : Frame::split(message, size, id)) write(central, chunk);
}

void MemoryBluetooth::send(const Central& central, const QJsonObject& message, std::uint8_t id, int size) {
  send(central, QJsonDocument(message).toJson(QJsonDocument::Compact), id, size);
}

void MemoryBluetooth::acceptOnly(int count) {
  std::lock_guard guard(lock_);
  budget_ = count;
}

void MemoryBluetooth::pace(int perPhone) {
  std::lock_guard guard(lock_);
  pace_ = perPhone;
  // Old counts would otherwise eat into the new limit.
  paced_.clear();
}

void MemoryBluetooth::ready() {
  {
    std::lock_guard guard(lock_);
    // Only the pace starts afresh. budget_ keeps its value, so after acceptOnly(0) a test must
    // raise it first or a retry is refused again.
    paced_.clear();
  }
  post([](Peripheral::Delegate& d, Peripheral& p) { d.peripheralIsReadyToUpdateSubscribers(p); });
}

void MemoryBluetooth::forgetRecords() {
  std::lock_guard guard(lock_);
  // Services, advertisements and the counters are kept.
  notifications_.clear();
  responses_.clear();
}

std::size_t MemoryBluetooth::notificationCount() const {
  std::lock_guard guard(lock_);
  return notifications_.size();
}

int MemoryBluetooth::managers() const {
  std::lock_guard guard(lock_);
  return managers_;
}

int MemoryBluetooth::stops() const {
  std::lock_guard guard(lock_);
  return stops_;
}

int MemoryBluetooth::removals() const {
  std::lock_guard guard(lock_);
  return removals_;
}

std::vector<Peripheral::Service> MemoryBluetooth::services() const {
  std::lock_guard guard(lock_);
  return services_;
}

std::vector<Peripheral::Advertisement> MemoryBluetooth::advertisements() const {
  std::lock_guard guard(lock_);
  return advertisements_;
}

std::vector<MemoryBluetooth::Notification> MemoryBluetooth::notifications() const {
  std::lock_guard guard(lock_);
  return notifications_;
}

std::vector<std::pair<std::uint64_t, Peripheral::Result>> MemoryBluetooth::responses() const {
  std::lock_guard guard(lock_);
  return responses_;
}

// Rejoins the chunks from the start of the record on each call, with a table of its own, so
// repeated calls do not disturb each other. After a forgetRecords() halfway through a message, its
// first chunks are missing here.
std::vector<QJsonObject> MemoryBluetooth::messagesFor(const QUuid& central) const {
  Frame::Table table;
  std::vector<QJsonObject> messages;
  for (const Notification& n : notifications()) {
    // Without targets a value goes to whoever was subscribed when it was sent, not to those
    // subscribed now.
    const bool reaches = n.targets ? std::find(n.targets->begin(), n.targets->end(), central) != n.targets->end()
                                   : n.subscribers.count(central) > 0;
    if (!reaches) continue;
    if (auto message = Frame::push(n.value, table)) messages.push_back(QJsonDocument::fromJson(*message).object());
  }
  return messages;
}

std::vector<QString> MemoryBluetooth::kindsFor(const QUuid& central) const {
  std::vector<QString> kinds;
  for (const QJsonObject& m : messagesFor(central)) kinds.push_back(m.value(QStringLiteral("t")).toString());
  return kinds;
}
