#pragma once

#include "platform/bluez/bluez_peripheral.h"
#include "platform/core/serial_queue.h"
#include "tests/fakes/fake_bluez.h"
#include "tests/support/spin.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <utility>

#include <unistd.h>

// The link's side of the tests: publishes as the link does (service at
// "powered on", advertising once it is added), answers writes and records
// every callback. Callbacks arrive on the link's queue; the test reads the
// records from its own thread.
class BluezRecorder final : public Peripheral::Delegate {
public:
  static inline const QUuid kService{QStringLiteral("{6F8C2E10-1B4A-4D77-9A31-5C0E7B2D44A1}")};
  static inline const QUuid kWrite{QStringLiteral("{6F8C2E10-1B4A-4D77-9A31-5C0E7B2D44A2}")};
  static inline const QUuid kNotify{QStringLiteral("{6F8C2E10-1B4A-4D77-9A31-5C0E7B2D44A3}")};

  struct Records {
    std::vector<Peripheral::State> states;
    int added = 0, addFailures = 0, advertised = 0, advertisingFailures = 0, ready = 0;
    std::vector<Peripheral::Central> subscribed, unsubscribed, disconnected;
    std::vector<Peripheral::WriteRequest> writes;
  };

  Records records() const {
    std::lock_guard guard(lock_);
    return records_;
  }

  void peripheralDidUpdateState(Peripheral& peripheral) override {
    note([&](Records& r) { r.states.push_back(peripheral.state()); });
    if (peripheral.state() != Peripheral::State::poweredOn) return;
    Peripheral::Service service{kService, true, {}};
    service.characteristics.push_back(
        {kWrite, Peripheral::write | Peripheral::writeWithoutResponse, Peripheral::writeable});
    service.characteristics.push_back({kNotify, Peripheral::notify, Peripheral::readable});
    peripheral.addService(service);
  }
  void peripheralDidAddService(Peripheral& peripheral, const Peripheral::Service&, bool failed) override {
    note([&](Records& r) { ++(failed ? r.addFailures : r.added); });
    if (!failed) peripheral.startAdvertising({QStringLiteral("Zantovel Test"), {kService}});
  }
  void peripheralDidStartAdvertising(Peripheral&, bool failed) override {
    note([&](Records& r) { ++(failed ? r.advertisingFailures : r.advertised); });
  }
  void peripheralCentralDidSubscribe(Peripheral&, const Peripheral::Central& central, const QUuid&) override {
    note([&](Records& r) { r.subscribed.push_back(central); });
  }
  void peripheralCentralDidUnsubscribe(Peripheral&, const Peripheral::Central& central, const QUuid&) override {
    note([&](Records& r) { r.unsubscribed.push_back(central); });
  }
  void peripheralDidReceiveWrite(Peripheral& peripheral, const std::vector<Peripheral::WriteRequest>& requests) override {
    for (const auto& request : requests) {
      note([&](Records& r) { r.writes.push_back(request); });
      peripheral.respond(request, request.offset == 0 ? Peripheral::Result::success : Peripheral::Result::invalidOffset);
    }
  }
  void peripheralIsReadyToUpdateSubscribers(Peripheral&) override {
    note([&](Records& r) { ++r.ready; });
  }
  void peripheralCentralDidDisconnect(Peripheral&, const Peripheral::Central& central) override {
    note([&](Records& r) { r.disconnected.push_back(central); });
  }

private:
  template <class F>
  void note(F&& change) {
    std::lock_guard guard(lock_);
    change(records_);
  }
  mutable std::mutex lock_;
  Records records_;
};

// One fake bluetoothd of the version under test, and a BlueZ peripheral on a
// link queue of its own. Each test process uses a bus name of its own, so that
// tests can run side by side on one bus.
class BluezTest : public testing::TestWithParam<QVersionNumber> {
protected:
  static QString serviceName() { return QStringLiteral("org.bluez.test%1").arg(::getpid()); }

  void SetUp() override { fake.start(); }
  void TearDown() override { replace(false); }

  void makePeripheral(BluezSettings settings = {}) {
    settings.service = serviceName();
    settings.version = GetParam();
    settings_ = settings;
    queue.sync([&] { peripheral = BluezPeripheral::factory(settings)(recorder, queue); });
  }
  // A fresh peripheral in place of the old one, as after a wake.
  void replace(bool fresh = true) {
    queue.sync([&] {
      peripheral.reset();
      if (fresh) peripheral = BluezPeripheral::factory(settings_)(recorder, queue);
    });
  }
  static QJsonObject message(const char* kind) { return {{QStringLiteral("t"), QLatin1String(kind)}}; }
  // The message as one chunk, as a phone would read it.
  static QByteArray chunk(const char* kind, std::uint8_t id) {
    return PhoneChunks::split(QJsonDocument(message(kind)).toJson(QJsonDocument::Compact), id, 500).front();
  }
  bool several() const { return GetParam() >= QVersionNumber(5, 76); }
  BluezRecorder::Records records() const { return recorder.records(); }

  bool published(int times = 1) {
    return spinUntil([&] { return records().advertised >= times; }, 20);
  }
  struct Joined {
    int phone;
    Peripheral::Central central;
  };
  // A phone that connects and subscribes, and whom the peripheral has taken in.
  Joined subscribedPhone(int mtu = 185) {
    const int phone = fake.connectPhone(mtu);
    const auto before = records().subscribed.size();
    fake.subscribe(phone);
    EXPECT_TRUE(spinUntil([&] { return records().subscribed.size() > before; }, 20));
    const auto subscribed = records().subscribed;
    return {phone, subscribed.size() > before ? subscribed.back() : Peripheral::Central{}};
  }

  bool update(const QByteArray& value, std::optional<std::vector<QUuid>> centrals = std::nullopt) {
    return queue.sync([&] { return peripheral->updateValue(value, BluezRecorder::kNotify, centrals); });
  }
  // Offers chunks as the link does, until one is refused; gives how many went
  // and the count of ready callbacks so far, both read in one step.
  std::pair<int, int> offerUntilRefused(std::deque<QByteArray>& pending) {
    return queue.sync([&] {
      int sent = 0;
      while (!pending.empty() && peripheral->updateValue(pending.front(), BluezRecorder::kNotify, std::nullopt)) {
        pending.pop_front();
        ++sent;
      }
      return std::pair{sent, records().ready};
    });
  }

  FakeBluez fake{GetParam(), serviceName()};
  SerialQueue queue{QStringLiteral("zantovel.bluetooth")};
  BluezRecorder recorder;
  std::unique_ptr<Peripheral> peripheral;

private:
  BluezSettings settings_;
};
