#include "platform/process.h"
#include "platform/volume_watch.h"
#include "tests/support/spin.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A sound server of the test's own, on a socket of its own, so that it can be
// stopped and started again without touching the test desktop's server.
class OwnServer {
public:
  OwnServer() : socket_(dir_.filePath(QStringLiteral("native"))) {}
  ~OwnServer() { stop(); }

  QString address() const { return QStringLiteral("unix:") + socket_; }

  bool start() {
    QStringList args{QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"), QStringLiteral("-n"),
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
    server_.setProcessEnvironment(env);
    server_.setStandardOutputFile(QProcess::nullDevice());
    server_.setStandardErrorFile(QProcess::nullDevice());
    server_.start(QStringLiteral("pulseaudio"), args);
    if (!server_.waitForStarted(10000)) return false;
    return spinUntil([&] { return QFile::exists(socket_) && pactl({QStringLiteral("info")}).contains("Server"); }, 20);
  }

  void stop() {
    if (server_.state() == QProcess::NotRunning) return;
    server_.terminate();
    if (!server_.waitForFinished(10000)) server_.kill();
    server_.waitForFinished(10000);
    QFile::remove(socket_);
  }

  QString pactl(const QStringList& args) const {
    return Process::run(QStringLiteral("/usr/bin/pactl"), QStringList{QStringLiteral("-s"), address()} + args, 10);
  }

private:
  QTemporaryDir dir_;
  QString socket_;
  QProcess server_;
};

TEST(VolumeWatch, FollowsChangesAndComesBackWithARestartedServerNeverReportingAStaleLevel) {
  OwnServer server;
  ASSERT_TRUE(server.start()) << "pulseaudio did not start";
  qputenv("PULSE_SERVER", server.address().toUtf8());
  server.pactl({QStringLiteral("set-sink-volume"), QStringLiteral("watched"), QStringLiteral("37%")});

  VolumeWatch watch("watched");
  ASSERT_EQ(watch.read(5), (Volume::State{37, false}));

  // A change made elsewhere reaches the watch through the server's report.
  server.pactl({QStringLiteral("set-sink-mute"), QStringLiteral("watched"), QStringLiteral("1")});
  EXPECT_TRUE(spinUntil([&] { return watch.read(5) == Volume::State{37, true}; }, 20));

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
