#pragma once

#include <QDBusMessage>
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
enum State : int { active = 1, editable = 7, focused = 12 };

std::optional<QDBusMessage> call(const Object& object, const QString& interface, const QString& method,
                                 const QVariantList& args = {});
std::optional<QVariant> property(const Object& object, const QString& interface, const QString& name);

std::vector<Object> children(const Object& object);
bool hasState(const Object& object, State state);
bool hasInterface(const Object& object, const QString& interface);
// The object of the desktop whose children are the applications.
Object desktop();

}  // namespace AtSpi
