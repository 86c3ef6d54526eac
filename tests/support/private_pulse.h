#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <QFileInfo>

// A PulseAudio server of the test's own with the null outputs "first"
// (the default) and "second", for tests that change what every client of a
// server sees: the default output, the server going away.
class PrivatePulse final {
public:
  PrivatePulse() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Off the session bus, where the desktop's server holds the name.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    daemon_.setProcessEnvironment(env);
    daemon_.setStandardOutputFile(QProcess::nullDevice());
    daemon_.setStandardErrorFile(QProcess::nullDevice());
    daemon_.start(QStringLiteral("pulseaudio"),
                  {"--daemonize=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no", "-L",
                   "module-native-protocol-unix auth-anonymous=1 socket=" + socket(), "-L",
                   "module-null-sink sink_name=first", "-L", "module-null-sink sink_name=second"});
    daemon_.waitForStarted(10000);
    for (int i = 0; i < 400 && !QFileInfo::exists(socket()); ++i) QThread::msleep(25);
  }
  ~PrivatePulse() { kill(); }
  PrivatePulse(const PrivatePulse&) = delete;
  PrivatePulse& operator=(const PrivatePulse&) = delete;

  bool running() const { return daemon_.state() == QProcess::Running && QFileInfo::exists(socket()); }
  QByteArray server() const { return ("unix:" + socket()).toUtf8(); }

  QString pactl(const QStringList& args) const {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), QString::fromUtf8(server()));
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("/usr/bin/pactl"), args);
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput());
  }

  void kill() {
    if (daemon_.state() == QProcess::NotRunning) return;
    daemon_.kill();
    daemon_.waitForFinished(10000);
  }

private:
  QString socket() const { return dir_.filePath(QStringLiteral("native")); }

  QTemporaryDir dir_;
  QProcess daemon_;
};
