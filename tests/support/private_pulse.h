#pragma once

#include "platform/core/process.h"
#include "tests/support/spin.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <thread>

#include <signal.h>

// A PulseAudio server of the test's own, on a socket of its own, with null
// outputs of the given names (the first is the default), for tests that
// change what every client of a server sees: the default output, the server
// going away and coming back. It runs from construction; stop() and start()
// restart it.
//
// Programs are started from a thread of their own: a child started through
// QProcess shares its parent thread's state with ThreadSanitizer until it
// runs its program, which leaves that thread's later locking unseen.
class PrivatePulse final {
public:
  explicit PrivatePulse(QStringList sinks = {QStringLiteral("first"), QStringLiteral("second")})
      : sinks_(std::move(sinks)) {
    start();
  }
  ~PrivatePulse() { kill(); }
  PrivatePulse(const PrivatePulse&) = delete;
  PrivatePulse& operator=(const PrivatePulse&) = delete;

  QByteArray server() const { return ("unix:" + socket()).toUtf8(); }
  qint64 pid() const { return pid_; }
  bool running() const { return pid_ > 0 && ::kill(pid_t(pid_), 0) == 0 && QFile::exists(socket()); }

  // True once the server answers.
  bool start() {
    if (running()) return true;
    QStringList args{QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"), QStringLiteral("-n"),
                     QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"), QStringLiteral("-L"),
                     QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket())};
    for (const QString& sink : sinks_) args << QStringLiteral("-L") << QStringLiteral("module-null-sink sink_name=") + sink;
    // Without the session's bus and display: the desktop's own server holds
    // the bus name, and a bus-less client with a display would start a bus.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("HOME"), dir_.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
    std::thread([&] {
      QProcess daemon;
      daemon.setProgram(QStringLiteral("pulseaudio"));
      daemon.setArguments(args);
      daemon.setProcessEnvironment(env);
      daemon.setStandardOutputFile(QProcess::nullDevice());
      daemon.setStandardErrorFile(QProcess::nullDevice());
      daemon.startDetached(&pid_);
    }).join();
    if (pid_ <= 0) return false;
    return spinUntil([&] { return QFile::exists(socket()) && pactl({QStringLiteral("info")}).contains("Server"); }, 20);
  }

  // Ends the server as a user's would end: politely, or at once.
  void stop() { end(SIGTERM); }
  void kill() { end(SIGKILL); }

  QString pactl(const QStringList& args) const {
    QString out;
    std::thread([&] {
      out = Process::run(QStringLiteral("/usr/bin/pactl"), QStringList{QStringLiteral("-s"), QString::fromUtf8(server())} + args, 10);
    }).join();
    return out;
  }

private:
  QString socket() const { return dir_.filePath(QStringLiteral("native")); }

  void end(int signal) {
    if (pid_ <= 0) return;
    ::kill(pid_t(pid_), signal);
    spinUntil([&] { return ::kill(pid_t(pid_), 0) != 0; }, 20);
    pid_ = 0;
    QFile::remove(socket());
  }

  QTemporaryDir dir_;
  QStringList sinks_;
  qint64 pid_ = 0;
};
