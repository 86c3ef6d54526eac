/*
 * Calls the switch parser and the check runner directly, then starts the built binary as a child
 * process and compares its output, error stream and exit status under different environments. Runs
 * that end by themselves go through runBinary, which blocks until the child is done and returns an
 * Outcome. The event loop test drives its own QProcess instead, because that program keeps running
 * until it is told to stop. Each environment is a changed copy handed to the child, so the test
 * process keeps its own variables.
 */
#include "app/self_test.h"
#include "tests/fakes/test_bus.h"
#include "tests/support/offline.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

TEST(SelfTest, RecognisesTheSwitchInAnyPosition) {
  const char* const alone[] = {"zantovel", "--self-test"};
  const char* const among[] = {"zantovel", "-x", "--self-test", "more"};
  // Near misses: one letter too many, and the dashes missing. A match by prefix or by substring
  // would fail here.
  const char* const none[] = {"zantovel", "--self-tests", "self-test"};
  EXPECT_TRUE(SelfTest::requested(2, alone));
  EXPECT_TRUE(SelfTest::requested(4, among));
  EXPECT_FALSE(SelfTest::requested(3, none));
  // A count of 1 leaves just the program's name, as in a start without arguments.
  EXPECT_FALSE(SelfTest::requested(1, none));
}

TEST(SelfTest, StopsAtTheFirstFailure) {
  int laterRuns = 0;
  // An empty optional is a pass, a text is a failure. The first check passes, the second ends the
  // walk with "erste", and the third would raise laterRuns from 0 if it were reached.
  const auto failure = SelfTest::firstFailure({
      [] { return std::optional<QString>(); },
      [] { return std::optional(QStringLiteral("erste")); },
      [&] {
        ++laterRuns;
        return std::optional(QStringLiteral("zweite"));
      },
  });
  EXPECT_EQ(failure, QStringLiteral("erste"));
  EXPECT_EQ(laterRuns, 0);
  EXPECT_EQ(SelfTest::firstFailure({[] { return std::optional<QString>(); }}), std::nullopt);
}

// A status of -1 means no normal exit; it cannot be mistaken for a real exit code, which lies
// between 0 and 255 on Unix.
struct Outcome {
  QByteArray out, err;
  int status = -1;
};

Outcome runBinary(const QStringList& args, const QProcessEnvironment& env) {
  QProcess process;
  process.setProcessEnvironment(env);
  process.start(QStringLiteral(ZANTOVEL_BINARY), args);
  // False after 60 seconds, or when the binary could not be started: the caller then gets empty
  // streams and -1. Leaving the function destroys the QProcess, which kills a child still running.
  if (!process.waitForFinished(60000)) return {};
  return {process.readAllStandardOutput(), process.readAllStandardError(),
          process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1};
}

// The self-test touches no display and no bus: it passes without them, and
// with addresses that lead nowhere.
TEST(SelfTestBinary, PrintsOkWithoutDisplayOrBus) {
  QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "DBUS_SYSTEM_BUS_ADDRESS"})
    bare.remove(QString::fromLatin1(name));
  QProcessEnvironment bogus = bare;
  bogus.insert(QStringLiteral("DISPLAY"), QStringLiteral(":4711"));
  bogus.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
  bogus.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
  // Forces Qt onto the X11 plugin, so a self-test that opened a GUI connection would fail on
  // display :4711 instead of falling back to another platform.
  bogus.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

  // Two argument lists in two environments make four runs.
  for (const QStringList& args : {QStringList{"--self-test"}, QStringList{"first", "--self-test", "last"}}) {
    for (const QProcessEnvironment& env : {bare, bogus}) {
      const Outcome run = runBinary(args, env);
      EXPECT_EQ(run.out, QByteArray("ok\n"));
      EXPECT_EQ(run.err, QByteArray());
      EXPECT_EQ(run.status, 0);
    }
  }
}

// Without a display there is nothing to show: one line says why. A Wayland
// display whose compositor has gone (its socket left behind, or no socket at
// all) is none either, whatever platform Qt is told.
TEST(ApplicationBinary, WithoutAGraphicalSessionSaysSoAndEnds) {
  QTemporaryDir runtime;
  ASSERT_TRUE(runtime.isValid());
  // A socket whose compositor has ended: bound, and closed without listening.
  const QByteArray stale = QFile::encodeName(runtime.filePath(QStringLiteral("wayland-0")));
  {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, so that a zero byte from the cleared address still follows the copied path.
    ASSERT_LT(std::size_t(stale.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, stale.constData(), std::size_t(stale.size()));
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socket, 0);
    // Binding creates the socket file and closing does not remove it. As nothing ever listened, a
    // client that connects is refused.
    ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(socket);
  }
  // An empty string leaves the variable unset, rather than set to nothing.
  struct Case {
    const char* what;
    QString waylandDisplay, runtimeDir, platform;
  };
  const Case cases[] = {
      {"nothing set", QString(), QString(), QString()},
      {"a gone compositor's socket", QStringLiteral("wayland-0"), runtime.path(), QString()},
      {"the same, Qt told to use Wayland", QStringLiteral("wayland-0"), runtime.path(), QStringLiteral("wayland")},
      {"a socket by its full path", QString::fromLocal8Bit(stale), QString(), QString()},
      {"no socket at all", QStringLiteral("wayland-7"), runtime.path(), QString()},
      {"no runtime folder to look in", QStringLiteral("wayland-0"), QString(), QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // WAYLAND_SOCKET goes too: libwayland prefers such an inherited descriptor to WAYLAND_DISPLAY,
    // which would bypass the case being tried.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"})
      env.remove(QString::fromLatin1(name));
    if (!c.waylandDisplay.isEmpty()) env.insert(QStringLiteral("WAYLAND_DISPLAY"), c.waylandDisplay);
    if (!c.runtimeDir.isEmpty()) env.insert(QStringLiteral("XDG_RUNTIME_DIR"), c.runtimeDir);
    if (!c.platform.isEmpty()) env.insert(QStringLiteral("QT_QPA_PLATFORM"), c.platform);
    const Outcome run = runBinary({}, env);
    EXPECT_EQ(run.out, QByteArray());
    EXPECT_EQ(run.err, QByteArray("Zantovel needs a graphical session: DISPLAY is not set\n"));
    EXPECT_EQ(run.status, 1);
  }
}

// A display that cannot be reached ends the program through Qt's fatal
// message, which the silent message handler lets through.
TEST(ApplicationBinary, QtsFatalMessageReachesTheUser) {
  QProcessEnvironment bogus = QProcessEnvironment::systemEnvironment();
  bogus.remove(QStringLiteral("WAYLAND_DISPLAY"));
  bogus.insert(QStringLiteral("DISPLAY"), QStringLiteral(":4711"));
  bogus.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  const Outcome run = runBinary({}, bogus);
  // Qt's fatal message normally aborts the process, which runBinary reports as -1, so no
  // particular code is expected.
  EXPECT_NE(run.status, 0);
  EXPECT_TRUE(run.err.contains("platform plugin")) << run.err.toStdString();
}

}  // namespace

namespace {

// Without the switch the program becomes a silent desktop application that
// keeps running with no window open.
TEST(ApplicationBinary, RunsItsEventLoopSilently) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs the test desktop";
  if (!offlineAvailable()) GTEST_SKIP() << "needs a network namespace of its own";
  // A session bus of its own: the running program owns its name there.
  const TestBus bus;
  ASSERT_FALSE(bus.address().isEmpty());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
  QProcess process;
  process.setProcessEnvironment(env);
  startOffline(process, QStringLiteral(ZANTOVEL_BINARY));
  ASSERT_TRUE(process.waitForStarted(10000));
  // Running out of time is the wanted result here: a program that ended or crashed within 1.5
  // seconds would return true.
  EXPECT_FALSE(process.waitForFinished(1500));
  process.terminate();
  process.waitForFinished(10000);
  EXPECT_EQ(process.readAllStandardOutput(), QByteArray());
  EXPECT_EQ(process.readAllStandardError(), QByteArray());
}

}  // namespace
