#pragma once

#include <QVariant>
#include <QVariantMap>

namespace DbusValues {

// A D-Bus dictionary of variants (a{sv}) as Qt hands it over: still a
// QDBusArgument when it came in a message, a plain map otherwise.
QVariantMap map(const QVariant& value);

}  // namespace DbusValues
