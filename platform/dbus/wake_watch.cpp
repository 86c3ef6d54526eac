/*
 * Subscribes to logind's sleep signal on the system bus and turns its wake half into a call of the
 * stored callback.
 */
#include "platform/dbus/wake_watch.h"

#include <QDBusConnection>

WakeWatch::WakeWatch(std::function<void()> onWake, QObject* parent) : QObject(parent), onWake_(std::move(onWake)) {
  // The SLOT text is matched at run time, so it must keep the slot's exact name and its bool
  // parameter.
  QDBusConnection::systemBus().connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                       QStringLiteral("org.freedesktop.login1.Manager"),
                                       QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
}

void WakeWatch::prepareForSleep(bool sleeping) {
  if (!sleeping && onWake_) onWake_();
}
