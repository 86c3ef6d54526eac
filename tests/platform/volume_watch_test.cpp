#include "platform/process.h"
#include "platform/volume_watch.h"
#include "tests/support/spin.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

#include <signal.h>

namespace {

// A sound server of the test's own, on a socket of its own, so that it can be
// stopped and started again without touching the test desktop's server.
// Programs are started from a thread of their own: a child started through
// QProcess shares its parent thread's state with ThreadSanitizer until it
// runs its program, which leaves that thread's later locking unseen.
class OwnServer {
public:
  OwnServer() : socket_(dir_.filePath(QStringLiteral("native"))) {}
  ~OwnServer() { stop(); }

  QString address() const { return QStringLiteral("unix:") + socket_; }

  bool start() {
    const QStringList args{QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"), QStringLiteral("-n"),
                           QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
                           QStringLiteral("-L"),
                           QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket_),
                           QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=watched")};
    // Without the session's bus and display: the desktop's own server holds
    // the bus name, and a bus-less client with a display would start a bus.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("HOME"), dir_.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
    std::thread([&] {
      QProcess server;
      server.setProgram(QStringLiteral("pulseaudio"));
      server.setArguments(args);
      server.setProcessEnvironment(env);
      server.setStandardOutputFile(QProcess::nullDevice());
      server.setStandardErrorFile(QProcess::nullDevice());
      server.startDetached(&pid_);
    }).join();
    if (pid_ <= 0) return false;
    return spinUntil([&] { return QFile::exists(socket_) && pactl({QStringLiteral("info")}).contains("Server"); }, 20);
  }

  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_t(pid_), SIGTERM);
    spinUntil([&] { return ::kill(pid_t(pid_), 0) != 0; }, 20);
    pid_ = 0;
    QFile::remove(socket_);
  }

  QString pactl(const QStringList& args) const {
    QString out;
    std::thread([&] {
      out = Process::run(QStringLiteral("/usr/bin/pactl"), QStringList{QStringLiteral("-s"), address()} + args, 10);
    }).join();
    return out;
  }

private:
  QTemporaryDir dir_;
  QString socket_;
  qint64 pid_ = 0;
};

TEST(VolumeWatch, FollowsChangesAndComesBackWithARestartedServerNeverReportingAStaleLevel) {
  OwnServer server;
  ASSERT_TRUE(server.start()) << "pulseaudio did not start";
  qputenv("PULSE_SERVER", server.address().toUtf8());
  server.pactl({QStringLiteral("set-sink-volume"), QStringLiteral("watched"), QStringLiteral("37%")});

  VolumeWatch watch("watched");
  ASSERT_EQ(watch.read(5), (Volume::State{37, false}));

  // A change made elsewhere a moment ago is what the next reading gives.
  server.pactl({QStringLiteral("set-sink-mute"), QStringLiteral("watched"), QStringLiteral("1")});
  EXPECT_EQ(watch.read(5), (Volume::State{37, true}));

  // While the server is away there is no reading at all, not the old one.
  server.stop();
  EXPECT_TRUE(spinUntil([&] { return !watch.read(0.2); }, 20));
  EXPECT_FALSE(watch.read(0.2));

  // A new server starts with its own level; the next reading is that one.
  ASSERT_TRUE(server.start());
  server.pactl({QStringLiteral("set-sink-volume"), QStringLiteral("watched"), QStringLiteral("61%")});
  EXPECT_EQ(watch.read(5), (Volume::State{61, false}));

  // An output that goes away reads as none; one that is missing from the start too.
  server.pactl({QStringLiteral("unload-module"), QStringLiteral("module-null-sink")});
  EXPECT_TRUE(spinUntil([&] { return !watch.read(5); }, 20));
  VolumeWatch missing("zantovel_no_such_output");
  EXPECT_FALSE(missing.read(5));
}

}  // namespace
