#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class SerialQueue;

// This computer in the Bluetooth LE peripheral role: one published service,
// advertising, and the phones (centrals) that subscribe to it and write to it.
// Every callback of a Peripheral arrives on the callback queue it was created
// with, and every operation is called on that queue.
class Peripheral {
public:
  enum class State { unknown, resetting, unsupported, unauthorized, poweredOff, poweredOn };

  // Attribute protocol results of a write request.
  enum class Result : std::uint8_t { success = 0x00, invalidOffset = 0x07 };

  // Characteristic properties and attribute permissions, as bit sets.
  enum Property : std::uint8_t { write = 0x08, writeWithoutResponse = 0x04, notify = 0x10 };
  enum Permission : std::uint8_t { readable = 0x01, writeable = 0x02 };

  // A phone as the peripheral sees it: its identifier is stable while it
  // stays connected; the maximum update length is the largest notification
  // value this phone can take.
  struct Central {
    QUuid identifier;
    int maximumUpdateValueLength = 20;
  };

  struct WriteRequest {
    Central central;
    int offset = 0;
    std::optional<QByteArray> value;
    std::uint64_t handle = 0;  // names the request for respond()
  };

  struct Characteristic {
    QUuid uuid;
    std::uint8_t properties = 0;
    std::uint8_t permissions = 0;
  };

  struct Service {
    QUuid uuid;
    bool primary = true;
    std::vector<Characteristic> characteristics;
  };

  struct Advertisement {
    QString localName;
    std::vector<QUuid> serviceUuids;
  };

  // The listener; each call names the peripheral that makes it, so a listener
  // can ignore a peripheral it has replaced.
  class Delegate {
  public:
    virtual ~Delegate() = default;
    virtual void peripheralDidUpdateState(Peripheral& peripheral) = 0;
    virtual void peripheralDidAddService(Peripheral& peripheral, const Service& service, bool failed) = 0;
    virtual void peripheralDidStartAdvertising(Peripheral& peripheral, bool failed) = 0;
    virtual void peripheralCentralDidSubscribe(Peripheral& peripheral, const Central& central,
                                               const QUuid& characteristic) = 0;
    virtual void peripheralCentralDidUnsubscribe(Peripheral& peripheral, const Central& central,
                                                 const QUuid& characteristic) = 0;
    virtual void peripheralDidReceiveWrite(Peripheral& peripheral, const std::vector<WriteRequest>& requests) = 0;
    virtual void peripheralIsReadyToUpdateSubscribers(Peripheral& peripheral) = 0;
    // The central's connection ended, or the platform forgot it, whether or
    // not it had subscribed; an unsubscription, if due, is reported first.
    virtual void peripheralCentralDidDisconnect(Peripheral& peripheral, const Central& central) {
      (void)peripheral;
      (void)central;
    }
  };

  virtual ~Peripheral() = default;

  // A new peripheral reports its state once on its own, like every later change.
  virtual State state() const = 0;
  virtual void addService(const Service& service) = 0;
  virtual void startAdvertising(const Advertisement& advertisement) = 0;
  virtual void stopAdvertising() = 0;
  virtual void removeAllServices() = 0;
  // Offers one notification to the given subscribed centrals, or to every
  // subscriber without a list. False when the transmit queue is full; the ready
  // callback follows once there is room again.
  virtual bool updateValue(const QByteArray& value, const QUuid& characteristic,
                           const std::optional<std::vector<QUuid>>& centrals) = 0;
  virtual void respond(const WriteRequest& request, Result result) = 0;
  // The link let this central in (it paired or showed its token). A
  // peripheral that serves one phone at a time stops treating it as a
  // stranger that may be sent away.
  virtual void admit(const QUuid& central) { (void)central; }
};

// Makes a peripheral whose callbacks go to `delegate` on `queue`; called on
// that queue.
using PeripheralFactory = std::function<std::unique_ptr<Peripheral>(Peripheral::Delegate& delegate, SerialQueue& queue)>;
