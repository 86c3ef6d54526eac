/*
 * Registers the two map types once per process and unpacks an object tree from a variant,
 * registering first itself.
 */
#include "platform/bluez/types.h"

#include <QDBusArgument>
#include <QDBusMetaType>

#include <mutex>

void BluezTypes::registerAll() {
  static std::once_flag once;
  std::call_once(once, [] {
    qDBusRegisterMetaType<DBusInterfaces>();
    qDBusRegisterMetaType<DBusManagedObjects>();
  });
}

DBusManagedObjects BluezTypes::managedObjects(const QVariant& argument) {
  registerAll();
  // A still marshalled argument needs demarshalling; otherwise the map is taken directly.
  if (argument.canConvert<QDBusArgument>()) return qdbus_cast<DBusManagedObjects>(argument.value<QDBusArgument>());
  return argument.value<DBusManagedObjects>();
}
