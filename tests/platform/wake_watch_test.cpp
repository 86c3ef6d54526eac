#include "platform/dbus/wake_watch.h"
#include "tests/support/spin.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>

#include <gtest/gtest.h>

namespace {

// logind on the test desktop's system bus, played by this test.
TEST(WakeWatch, ReportsTheEndOfASleepOnly) {
  if (qEnvironmentVariableIsEmpty("DBUS_SYSTEM_BUS_ADDRESS")) GTEST_SKIP() << "needs the test desktop";
  QDBusConnection logind = QDBusConnection::connectToBus(QDBusConnection::SystemBus, QStringLiteral("logind"));
  ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));
  int wakes = 0;
  WakeWatch watch([&] { ++wakes; });
  // An impostor without logind's name is not believed.
  QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SystemBus, QStringLiteral("impostor"));
  auto signal = [](bool sleeping) {
    QDBusMessage m = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                QStringLiteral("org.freedesktop.login1.Manager"),
                                                QStringLiteral("PrepareForSleep"));
    m << sleeping;
    return m;
  };
  // A ping through the same sender: once answered, its earlier signals have
  // reached the watcher's connection and wait only to be delivered.
  auto flush = [](QDBusConnection& sender) {
    sender.call(QDBusMessage::createMethodCall(QDBusConnection::systemBus().baseService(), QStringLiteral("/"),
                                               QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  };
  other.send(signal(false));
  flush(other);
  EXPECT_EQ(wakes, 0);
  logind.send(signal(true));
  logind.send(signal(false));
  ASSERT_TRUE(spinUntil([&] { return wakes >= 1; }));
  logind.send(signal(true));
  flush(logind);
  EXPECT_EQ(wakes, 1);
  logind.unregisterService(QStringLiteral("org.freedesktop.login1"));
  QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
  QDBusConnection::disconnectFromBus(QStringLiteral("impostor"));
}

}  // namespace
