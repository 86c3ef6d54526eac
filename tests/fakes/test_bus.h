#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>
#include <vector>

#include <sys/types.h>

// A D-Bus daemon of the test's own, so that players registered by tests
// running side by side never meet. Stopped when destroyed.
//
// It has none of the system's service folders: whatever is installed on the
// machine (a desktop portal, a keyring, playerctld) is never started on it on
// demand. A test that needs a real service starts it, or names it here.
class TestBus final {
public:
  // A program the bus starts when `name` is first asked for.
  struct Service {
    QString name;
    QString exec;
  };

  explicit TestBus(const std::vector<Service>& services = {});
  ~TestBus();
  TestBus(const TestBus&) = delete;
  TestBus& operator=(const TestBus&) = delete;

  // The rules of a session bus whose only service folder is `folder` (none
  // when empty), for dbus-daemon's --config-file.
  static QByteArray config(const QString& folder = {});

  // Empty when the daemon could not start.
  const QString& address() const { return address_; }

private:
  QString address_;
  pid_t pid_ = -1;
  QTemporaryDir files_;
};

// A session bus of the test program's own, made its session bus. Define one
// as a static object: it starts before main, so the application object
// connects to it, and the accessibility bus it starts on demand then shows
// this program's windows only.
struct PrivateSession {
  TestBus bus{{{QStringLiteral("org.a11y.Bus"), QStringLiteral("/usr/libexec/at-spi-bus-launcher")}}};
  PrivateSession() {
    if (!bus.address().isEmpty()) setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8().constData(), 1);
  }
};
