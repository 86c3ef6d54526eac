/*
 * Forwards D-Bus calls to a serial queue through a weak reference to the target. It is checked on
 * arrival, where a closed inbox declines the call, and again when the queued task runs, which
 * catches a close() in between.
 */
#include "platform/dbus/inbox.h"

#include "platform/core/serial_queue.h"

#include <QDBusMessage>

DBusInbox::DBusInbox(SerialQueue& queue, Handler handler)
    : target_(std::make_shared<Target>(Target{queue, std::move(handler)})), weak_(target_) {}

DBusInbox::~DBusInbox() { close(); }

void DBusInbox::close() { target_.reset(); }

bool DBusInbox::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
  // weak_ is written once at construction; target_ only on the queue.
  const std::shared_ptr<Target> target = weak_.lock();
  if (!target) return false;
  target->queue.async([weak = weak_, message] {
    if (const std::shared_ptr<Target> live = weak.lock()) live->handler(message);
  });
  return true;
}

QString DBusInbox::introspect(const QString&) const { return {}; }
