#pragma once

#include <QByteArray>
#include <QString>

#include <cstdlib>

#include <sys/types.h>

// A D-Bus daemon of the test's own, so that players registered by tests
// running side by side never meet. Stopped when destroyed.
class TestBus final {
public:
  // `activating` false gives a bus without service folders, on which no
  // service (a credential store, say) is ever started on demand.
  explicit TestBus(bool activating = true);
  ~TestBus();
  TestBus(const TestBus&) = delete;
  TestBus& operator=(const TestBus&) = delete;

  // The rules of a session bus without service folders (dbus-daemon's
  // --config-file).
  static QByteArray plainConfig();

  // Empty when the daemon could not start.
  const QString& address() const { return address_; }

private:
  QString address_;
  pid_t pid_ = -1;
  QString config_;
};

// A session bus of the test program's own, made its session bus. Define one
// as a static object: it starts before main, so the application object
// connects to it, and the accessibility bus it starts on demand then shows
// this program's windows only.
struct PrivateSession {
  TestBus bus;
  PrivateSession() {
    if (!bus.address().isEmpty()) setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8().constData(), 1);
  }
};
