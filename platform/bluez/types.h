#pragma once

#include <QDBusObjectPath>
#include <QMap>
#include <QString>
#include <QVariantMap>

// The shapes bluetoothd and its applications exchange over D-Bus.
using DBusInterfaces = QMap<QString, QVariantMap>;                  // a{sa{sv}}
using DBusManagedObjects = QMap<QDBusObjectPath, DBusInterfaces>;   // a{oa{sa{sv}}}

// The D-Bus interface names of bluetoothd and of the objects it reads from us.
namespace BluezNames {

inline const QString kObjectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");
inline const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
inline const QString kAdapter = QStringLiteral("org.bluez.Adapter1");
inline const QString kGattManager = QStringLiteral("org.bluez.GattManager1");
inline const QString kAdvertisingManager = QStringLiteral("org.bluez.LEAdvertisingManager1");
inline const QString kDevice = QStringLiteral("org.bluez.Device1");
inline const QString kService = QStringLiteral("org.bluez.GattService1");
inline const QString kCharacteristic = QStringLiteral("org.bluez.GattCharacteristic1");
inline const QString kAdvertisement = QStringLiteral("org.bluez.LEAdvertisement1");

}  // namespace BluezNames

namespace BluezTypes {

// Makes the shapes above known to QtDBus; call before exporting or reading
// them. Safe on any thread, any number of times.
void registerAll();

// The object tree of a GetManagedObjects reply.
DBusManagedObjects managedObjects(const QVariant& argument);

}  // namespace BluezTypes

Q_DECLARE_METATYPE(DBusInterfaces)
Q_DECLARE_METATYPE(DBusManagedObjects)
