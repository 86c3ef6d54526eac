#include "link/radio.h"

#include "link/ble.h"
#include "platform/core/main_queue.h"

#include <algorithm>

Radio::Radio(PairStore store, QString name, PeripheralFactory peripherals, RadioModel model, RadioDesk desk,
             RadioPush push)
    : store_(std::move(store)),
      name_(std::move(name)),
      peripherals_(std::move(peripherals)),
      model_(std::move(model)),
      desk_(std::move(desk)),
      push_(std::move(push)),
      back_(std::make_shared<Back>()),
      turns_(std::make_shared<DeskTurns>([](std::function<void()> task) { Main::async(std::move(task)); })),
      gate_([this] { return clock(); },
            [this](const QString& code) {
              if (onCodeChange) onCodeChange(code);
            }) {
  back_->radio = this;
  // The ticks run from here to the end of the process, with or without phones.
  queue_.async([this] { pushStats(); });
}

Radio::~Radio() {
  {
    std::lock_guard guard(back_->lock);
    back_->radio = nullptr;
  }
  // The peripheral goes on the queue its callbacks use, before the queue stops.
  queue_.sync([this] { manager_.reset(); });
}

void Radio::start() {
  // The peripheral is made on the link's queue, where it lives and reports.
  const QString code = queue_.sync([this] {
    manager_ = peripherals_(*this, queue_);
    return gate_.code();
  });
  if (onCodeChange) onCodeChange(code);
}

void Radio::limitHeld(qsizetype all, qsizetype perPhone) {
  queue_.sync([&] { reassemblies_ = Reassemblies(all, perPhone); });
}

void Radio::wake() {
  queue_.async([this] {
    if (manager_) {
      manager_->stopAdvertising();
      manager_->removeAllServices();
    }
    subscribed_.clear();
    centrals_.clear();
    notifyChar_ = false;
    pending_.clear();
    // After a sleep the phones reconnect and start their messages afresh.
    reassemblies_.clear();
    manager_.reset();
    manager_ = peripherals_(*this, queue_);
  });
}

void Radio::status(const QString& word) {
  if (onStatus) onStatus(word);
}

void Radio::reportClients() {
  if (onClientsChange) onClientsChange(static_cast<int>(subscribed_.size()));
  reportPaired();
}

void Radio::reportPaired() {
  if (!onPairedChange) return;
  const auto connected = std::count_if(paired_.begin(), paired_.end(),
                                       [this](const QUuid& id) { return centrals_.count(id) > 0; });
  onPairedChange(static_cast<int>(connected));
}

void Radio::peripheralDidUpdateState(Peripheral& peripheral) {
  if (!current(peripheral)) return;
  if (peripheral.state() != Peripheral::State::poweredOn) {
    status(QStringLiteral("aus"));
    return;
  }
  status(QStringLiteral("an"));
  Peripheral::Service service{Ble::service(), true, {}};
  service.characteristics.push_back(
      {Ble::write(), Peripheral::write | Peripheral::writeWithoutResponse, Peripheral::writeable});
  service.characteristics.push_back({Ble::notify(), Peripheral::notify, Peripheral::readable});
  notifyChar_ = true;
  peripheral.addService(service);
}

void Radio::peripheralDidAddService(Peripheral& peripheral, const Peripheral::Service&, bool failed) {
  if (!current(peripheral)) return;
  if (failed) {
    status(QStringLiteral("fehler"));
    return;
  }
  peripheral.startAdvertising({name_, {Ble::service()}});
}

void Radio::peripheralDidStartAdvertising(Peripheral& peripheral, bool failed) {
  if (!current(peripheral)) return;
  status(failed ? QStringLiteral("fehler") : QStringLiteral("sichtbar"));
}

void Radio::peripheralCentralDidSubscribe(Peripheral& peripheral, const Central& central, const QUuid&) {
  if (!current(peripheral)) return;
  centrals_[central.identifier] = central;
  if (std::find(subscribed_.begin(), subscribed_.end(), central.identifier) == subscribed_.end())
    subscribed_.push_back(central.identifier);
  // Still paired from before a wake: it is no stranger.
  if (paired_.count(central.identifier)) peripheral.admit(central.identifier);
  reportClients();
}

bool Radio::forget(const QUuid& id) {
  centrals_.erase(id);
  const auto left = std::remove(subscribed_.begin(), subscribed_.end(), id);
  const bool was = left != subscribed_.end();
  subscribed_.erase(left, subscribed_.end());
  paired_.erase(id);
  phoneOf_.erase(id);
  reassemblies_.forget(id);
  // What it asked of this computer and still waits goes with it: nothing
  // is done for a phone that has left.
  turns_->forget(id);
  return was;
}

void Radio::peripheralCentralDidUnsubscribe(Peripheral& peripheral, const Central& central, const QUuid&) {
  if (!current(peripheral)) return;
  forget(central.identifier);
  reportClients();
}

void Radio::peripheralCentralDidDisconnect(Peripheral& peripheral, const Central& central) {
  if (!current(peripheral)) return;
  // Also a phone that never subscribed: whoever connects next under its
  // identifier starts as a stranger.
  if (forget(central.identifier)) reportClients();
}

void Radio::peripheralIsReadyToUpdateSubscribers(Peripheral& peripheral) {
  if (current(peripheral)) flush();
}
