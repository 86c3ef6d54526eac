/*
 * Waits for a reply in a nested event loop, so timers and bus traffic go on while user input is
 * held back.
 */
#include "platform/dbus/wait.h"

#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QTimer>

std::optional<QDBusMessage> DbusWait::answer(const QDBusConnection& bus, const QDBusMessage& call, int timeoutMs) {
  QDBusPendingCallWatcher watcher(bus.asyncCall(call, timeoutMs));
  if (!watcher.isFinished()) {
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    // A second guard in case the bus never reports the time-out.
    QTimer::singleShot(timeoutMs * 2, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  // Still unfinished means the second guard ended the loop, after 2000 ms for a timeoutMs of 1000.
  if (!watcher.isFinished() || watcher.isError()) return std::nullopt;
  return watcher.reply();
}
