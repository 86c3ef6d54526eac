#include "app/self_test.h"
#include "tests/fakes/test_bus.h"
#include "tests/support/offline.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

TEST(SelfTest, RecognisesTheSwitchInAnyPosition) {
  const char* const alone[] = {"zantovel", "--self-test"};
  const char* const among[] = {"zantovel", "-x", "--self-test", "more"};
  const char* const none[] = {"zantovel", "--self-tests", "self-test"};
  EXPECT_TRUE(SelfTest::requested(2, alone));
  EXPECT_TRUE(SelfTest::requested(4, among));
  EXPECT_FALSE(SelfTest::requested(3, none));
  EXPECT_FALSE(SelfTest::requested(1, none));
}

TEST(SelfTest, StopsAtTheFirstFailure) {
  int laterRuns = 0;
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

struct Outcome {
  QByteArray out, err;
  int status = -1;
};

Outcome runBinary(const QStringList& args, const QProcessEnvironment& env) {
  QProcess process;
  process.setProcessEnvironment(env);
  process.start(QStringLiteral(ZANTOVEL_BINARY), args);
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
  bogus.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

  for (const QStringList& args : {QStringList{"--self-test"}, QStringList{"first", "--self-test", "last"}}) {
    for (const QProcessEnvironment& env : {bare, bogus}) {
      const Outcome run = runBinary(args, env);
      EXPECT_EQ(run.out, QByteArray("ok\n"));
      EXPECT_EQ(run.err, QByteArray());
      EXPECT_EQ(run.status, 0);
    }
  }
}

// Without a display there is nothing to show: one line says why.
TEST(ApplicationBinary, WithoutAGraphicalSessionSaysSoAndEnds) {
  QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) bare.remove(QString::fromLatin1(name));
  const Outcome run = runBinary({}, bare);
  EXPECT_EQ(run.out, QByteArray());
  EXPECT_EQ(run.err, QByteArray("Zantovel needs a graphical session: DISPLAY is not set\n"));
  EXPECT_EQ(run.status, 1);
}

// A display that cannot be reached ends the program through Qt's fatal
// message, which the silent message handler lets through.
TEST(ApplicationBinary, QtsFatalMessageReachesTheUser) {
  QProcessEnvironment bogus = QProcessEnvironment::systemEnvironment();
  bogus.remove(QStringLiteral("WAYLAND_DISPLAY"));
  bogus.insert(QStringLiteral("DISPLAY"), QStringLiteral(":4711"));
  bogus.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  const Outcome run = runBinary({}, bogus);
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
  EXPECT_FALSE(process.waitForFinished(1500));
  process.terminate();
  process.waitForFinished(10000);
  EXPECT_EQ(process.readAllStandardOutput(), QByteArray());
  EXPECT_EQ(process.readAllStandardError(), QByteArray());
}

}  // namespace
