/*
 * Asks the session bus for the accessibility bus's address and gives the same answer on another
 * bus.
 */
#include "tests/fakes/accessibility_bus_name.h"

#include <QDBusMessage>

QString AccessibilityBusName::desktopAddress() {
  const QDBusMessage reply = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
      QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
      QStringLiteral("GetAddress")));
  return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toString() : QString();
}

bool AccessibilityBusName::publish(QDBusConnection bus) {
  address_ = desktopAddress();
  // The object is registered before the name, so whoever sees the name can already call it.
  return !address_.isEmpty() && bus.registerObject(QStringLiteral("/org/a11y/bus"), this, QDBusConnection::ExportAllSlots) &&
         bus.registerService(QStringLiteral("org.a11y.Bus"));
}
