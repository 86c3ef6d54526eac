#pragma once

#include <QDBusObjectPath>
#include <QMap>
#include <QString>
#include <QVariantMap>

// The shapes bluetoothd and its applications exchange over D-Bus.
using DBusInterfaces = QMap<QString, QVariantMap>;                  // a{sa{sv}}
using DBusManagedObjects = QMap<QDBusObjectPath, DBusInterfaces>;   // a{oa{sa{sv}}}

namespace BluezTypes {

// Makes the shapes above known to QtDBus; call before exporting or reading
// them. Safe on any thread, any number of times.
void registerAll();

// The a{sv} options dictionary of a call, or an empty one.
QVariantMap options(const QVariant& argument);
// The object tree of a GetManagedObjects reply.
DBusManagedObjects managedObjects(const QVariant& argument);

}  // namespace BluezTypes

Q_DECLARE_METATYPE(DBusInterfaces)
Q_DECLARE_METATYPE(DBusManagedObjects)
