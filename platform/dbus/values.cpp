/*
 * Demarshals a QDBusArgument into a map; other values go through toMap().
 */
#include "platform/dbus/values.h"

#include <QDBusArgument>

QVariantMap DbusValues::map(const QVariant& value) {
  if (value.canConvert<QDBusArgument>()) return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
  return value.toMap();
}
