/*
 * Hands each message that reaches the slot to the stored function.
 */
#include "platform/dbus/signal_sink.h"

DBusSignalSink::DBusSignalSink(std::function<void(const QDBusMessage&)> handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {}

void DBusSignalSink::received(const QDBusMessage& message) { handler_(message); }
