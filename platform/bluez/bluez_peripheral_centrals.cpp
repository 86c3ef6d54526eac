#include "platform/bluez/bluez_peripheral.h"
#include "platform/bluez/types.h"

#include "platform/core/serial_queue.h"

#include <QDBusObjectPath>
#include <QSocketNotifier>

#include <algorithm>
#include <chrono>
#include <utility>

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

using namespace BluezNames;

void BluezPeripheral::socketSubscriber(const QString& device, int fd) {
  // A phone that subscribes again replaces its old socket without leaving.
  closeSocket(device);
  auto* watch = new QSocketNotifier(fd, QSocketNotifier::Read, context_.get());
  // bluetoothd never writes to it: readable means it hung up.
  QObject::connect(watch, &QSocketNotifier::activated, context_.get(), [this, device, fd] {
    char byte;
    const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) unsubscribe(device);
  });
  sockets_[device] = {fd, watch};
  delegate_.peripheralCentralDidSubscribe(*this, central(device, {}), notifyCharacteristic_);
}

void BluezPeripheral::learnedSubscriber(const QString& device) {
  if (device == owner_ || leaving_.count(device)) return;
  if (!owner_.isEmpty()) {
    // The holder keeps the slot while it is let in, or for a stranger's time,
    // so that a person can type the code; after that a stranger that never
    // pairs must not keep the owner's phone out.
    if (ownerLetIn_ || now() - ownerSince_ < settings_.strangerSeconds) return expel(device);
    const QString holder = owner_;
    expel(holder);  // first: nothing may go out until it has gone
    unsubscribe(holder);
  }
  owner_ = device;
  ownerLetIn_ = false;
  ownerSince_ = now();
  delegate_.peripheralCentralDidSubscribe(*this, central(device, {}), notifyCharacteristic_);
}

void BluezPeripheral::admit(const QUuid& central) {
  const auto device = devices_.find(central);
  if (device != devices_.end() && !owner_.isEmpty() && device->second == owner_) ownerLetIn_ = true;
}

double BluezPeripheral::now() const {
  if (settings_.clock) return settings_.clock();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void BluezPeripheral::expel(const QString& device) {
  // Sends wait until it is gone: whatever went out now would reach it too.
  leaving_.insert(device);
  const std::uint64_t session = session_;
  call(QDBusMessage::createMethodCall(settings_.service, device, kDevice,
                                      QStringLiteral("Disconnect")),
       [this, device, session](const QDBusMessage&) {
         if (session == session_ && leaving_.erase(device)) releaseHold();
       });
}

void BluezPeripheral::unsubscribe(QString device) {
  bool was = false;
  if (sockets_.count(device)) {
    closeSocket(device);
    was = true;
  }
  if (device == owner_) {
    owner_.clear();
    was = true;
  }
  used_.erase(device);
  if (was) delegate_.peripheralCentralDidUnsubscribe(*this, central(device, {}), notifyCharacteristic_);
}

void BluezPeripheral::deviceLeft(const QString& device) {
  if (leaving_.erase(device)) releaseHold();
  unsubscribe(device);
  disconnected(device);
}

void BluezPeripheral::disconnected(const QString& device) {
  // Every phone the link may have heard of, subscribed or not; the next
  // connection starts afresh.
  const auto known = std::find_if(devices_.begin(), devices_.end(),
                                  [&](const auto& entry) { return entry.second == device; });
  if (known == devices_.end()) return;
  const Central gone = central(device, {});
  devices_.erase(gone.identifier);
  mtu_.erase(device);
  delegate_.peripheralCentralDidDisconnect(*this, gone);
}

void BluezPeripheral::closeSocket(const QString& device) {
  const auto socket = sockets_.find(device);
  if (socket == sockets_.end()) return;
  // It may be the notifier whose signal is running now.
  socket->second.watch->setEnabled(false);
  socket->second.watch->deleteLater();
  ::close(socket->second.fd);
  sockets_.erase(socket);
}

bool BluezPeripheral::updateValue(const QByteArray& value, const QUuid& characteristic,
                                  const std::optional<std::vector<QUuid>>& centrals) {
  if (!characteristicPaths_.count(characteristic)) return false;
  return several_ ? deliver(value, centrals) : broadcast(value, characteristicPaths_.at(characteristic), centrals);
}

bool BluezPeripheral::deliver(const QByteArray& value, const std::optional<std::vector<QUuid>>& centrals) {
  std::vector<QString> targets;
  if (centrals) {
    for (const QUuid& id : *centrals) {
      const auto device = devices_.find(id);
      if (device != devices_.end() && sockets_.count(device->second)) targets.push_back(device->second);
    }
  } else {
    for (const auto& [device, socket] : sockets_) targets.push_back(device);
  }
  // Nobody to reach: the value is gone, as with a phone that has left.
  if (targets.empty()) return true;
  if (!takeBudget(targets)) return false;
  for (const QString& device : targets) {
    const ssize_t n = ::send(sockets_.at(device).fd, value.constData(), static_cast<size_t>(value.size()),
                             MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && targets.size() == 1) {
      --used_[device];
      refuse();
      return false;
    }
  }
  return true;
}

bool BluezPeripheral::broadcast(const QByteArray& value, const QString& path,
                                const std::optional<std::vector<QUuid>>& centrals) {
  // Hold everything while a further subscriber is on its way out, and until
  // bluetoothd has started notifying the one served.
  if (!leaving_.empty() || (!owner_.isEmpty() && !notifying_)) {
    wanting_ = true;
    return false;
  }
  if (owner_.isEmpty()) return true;
  if (centrals) {
    const QUuid owner = central(owner_, {}).identifier;
    if (std::find(centrals->begin(), centrals->end(), owner) == centrals->end()) return true;
  }
  if (!takeBudget({owner_})) return false;
  QDBusMessage signal = QDBusMessage::createSignal(path, kProperties,
                                                   QStringLiteral("PropertiesChanged"));
  signal << kCharacteristic << QVariantMap{{QStringLiteral("Value"), value}} << QStringList();
  bus_.send(signal);
  return true;
}

// A window opens with its first notification and lasts refillSeconds; its
// end is known from its start, so a timer runs only to tell of the refill
// after a refusal.
bool BluezPeripheral::takeBudget(const std::vector<QString>& devices) {
  const double t = now();
  if (!windowStart_ || t - *windowStart_ >= settings_.refillSeconds) {
    used_.clear();
    windowStart_ = t;
  }
  for (const QString& device : devices) {
    if (used_[device] >= settings_.budget) {
      refuse();
      return false;
    }
  }
  for (const QString& device : devices) ++used_[device];
  return true;
}

void BluezPeripheral::refuse() {
  wanting_ = true;
  // A refusal always follows a takeBudget, which opened the window.
  if (refillFor_) return;
  refillFor_ = windowStart_;
  const double left = *windowStart_ + settings_.refillSeconds - now();
  later([this] { refill(); }, std::max(0.0, left));
}

void BluezPeripheral::refill() {
  const std::optional<double> refused = std::exchange(refillFor_, std::nullopt);
  // A window opened meanwhile, its start past the refused one's end, keeps
  // what it has used.
  if (windowStart_ == refused) {
    used_.clear();
    windowStart_.reset();
  }
  if (!wanting_) return;
  wanting_ = false;
  delegate_.peripheralIsReadyToUpdateSubscribers(*this);
}

void BluezPeripheral::releaseHold() {
  if (!leaving_.empty() || !wanting_) return;
  wanting_ = false;
  delegate_.peripheralIsReadyToUpdateSubscribers(*this);
}
