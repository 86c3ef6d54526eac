#pragma once

#include <QByteArray>
#include <QString>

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
