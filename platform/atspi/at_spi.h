#pragma once

#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <optional>
#include <vector>

// Calls on the AT-SPI accessibility bus, each bounded by a short time-out (the
// library default of 25 s would freeze the caller on a hung application).
// While a call waits, the caller's event loop keeps running, so the
// application can answer calls about its own windows and keep serving the
// clipboard. Main thread only.
namespace AtSpi {

// One accessible object: the bus name of its application and its path.
struct Object {
  QString service;
  QString path;
  bool operator==(const Object&) const = default;
};

// One state bit of an object (the numbering of the AT-SPI state set).
enum State : int { active = 1, editable = 7, focused = 12, showing = 25 };

std::optional<QDBusMessage> call(const Object& object, const QString& interface, const QString& method,
                                 const QVariantList& args = {});
std::optional<QVariant> property(const Object& object, const QString& interface, const QString& name);

std::vector<Object> children(const Object& object);
// The object's state set, one bit per State; empty when it cannot be read.
QList<uint> states(const Object& object);
bool has(const QList<uint>& states, State state);
bool hasState(const Object& object, State state);
bool hasInterface(const Object& object, const QString& interface);
// The process behind an application's bus name.
std::optional<long> processOf(const QString& service);
// The object of the desktop whose children are the applications.
Object desktop();

// The number of the current connection to the bus (made on first use and
// anew after the bus was lost, each with the next number); none without a
// bus. Subscriptions live as long as their connection.
std::optional<int> connection();
// Subscribes `receiver`'s `slot` (taking a QDBusMessage) to the
// applications' StateChanged events of one kind ("focused") on the current
// connection, and asks the registry to have them sent. False without a bus
// or when the registry refuses.
bool watchStateChanges(const QString& kind, QObject* receiver, const char* slot);

}  // namespace AtSpi
