/*
 * Stands in for a Bluetooth peripheral when there is none to use: it posts one state report to the
 * queue, after which the delegate can read `unsupported`, and every request is ignored.
 */
#include "platform/no_adapter_peripheral.h"

#include "platform/serial_queue.h"

namespace {

class NoAdapter final : public Peripheral {
public:
  NoAdapter(Delegate& delegate, SerialQueue& queue) : alive_(std::make_shared<bool>(true)) {
    // The task holds the flag weakly, so destroying the peripheral first makes lock() fail and the
    // report is skipped; a shared copy would keep the flag alive.
    queue.async([this, &delegate, alive = std::weak_ptr<bool>(alive_)] {
      if (alive.lock()) delegate.peripheralDidUpdateState(*this);
    });
  }

  State state() const override { return State::unsupported; }
  void addService(const Service&) override {}
  void startAdvertising(const Advertisement&) override {}
  void stopAdvertising() override {}
  void removeAllServices() override {}
  bool updateValue(const QByteArray&, const QUuid&, const std::optional<std::vector<QUuid>>&) override {
    return false;
  }
  void respond(const WriteRequest&, Result) override {}

private:
  // Created and dropped on the callback queue, so the report posted above can
  // tell whether this peripheral still exists.
  std::shared_ptr<bool> alive_;
};

}  // namespace

PeripheralFactory NoAdapterPeripheral::factory() {
  return [](Peripheral::Delegate& delegate, SerialQueue& queue) -> std::unique_ptr<Peripheral> {
    return std::make_unique<NoAdapter>(delegate, queue);
  };
}
