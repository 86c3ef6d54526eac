/*
 * Sorts incoming method calls by interface and sends the reply itself, so a subclass only builds
 * messages. The returned bool tells Qt whether the call was dealt with here.
 */
#include "platform/dbus/object.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>

bool DBusObject::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
  if (message.type() != QDBusMessage::MethodCallMessage) return false;
  const QDBusMessage reply = message.interface() == QLatin1String("org.freedesktop.DBus.Properties")
                                 ? propertiesAnswer(message)
                                 : answer(message);
  if (reply.type() == QDBusMessage::InvalidMessage) return false;
  connection.send(reply);
  return true;
}

QDBusMessage DBusObject::propertiesAnswer(const QDBusMessage& call) const {
  const QList<QVariant> args = call.arguments();
  const QVariantMap all = properties();
  if (call.member() == QLatin1String("GetAll")) return call.createReply(QVariant::fromValue(all));
  // The Properties interface declares Get's result as a variant, hence the QDBusVariant around it;
  // GetAll's map already holds variants. An unknown name or wrong argument count falls through to
  // the error.
  if (call.member() == QLatin1String("Get") && args.size() == 2 && all.contains(args[1].toString()))
    return call.createReply(QVariant::fromValue(QDBusVariant(all.value(args[1].toString()))));
  return call.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("No such property"));
}
