/*
 * Exports fixed keyboard settings as D-Bus properties once publish() is called, and withdraws them
 * on destruction.
 */
#include "tests/fakes/fake_localed.h"

FakeLocaled::FakeLocaled(const QString& address, QString layout)
    : bus_(QDBusConnection::connectToBus(address, QStringLiteral("fake-localed"))), layout_(std::move(layout)) {}

FakeLocaled::~FakeLocaled() {
  bus_.unregisterService(QStringLiteral("org.freedesktop.locale1"));
  bus_.unregisterObject(QStringLiteral("/org/freedesktop/locale1"));
  QDBusConnection::disconnectFromBus(QStringLiteral("fake-localed"));
}

bool FakeLocaled::publish() {
  // Registering the object before the name means that whoever sees the name can already read the
  // properties.
  return bus_.registerObject(QStringLiteral("/org/freedesktop/locale1"), this, QDBusConnection::ExportAllProperties) &&
         bus_.registerService(QStringLiteral("org.freedesktop.locale1"));
}
