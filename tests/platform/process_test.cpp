/*
 * Runs real programs through Process::run and compares the returned text with what they printed. A
 * failed start, undecodable output and an overrun limit all come back as an empty string, while a
 * non-zero exit status does not.
 */
#include "platform/core/process.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <signal.h>

namespace {

QString sh() { return QStringLiteral("/bin/sh"); }

TEST(Process, ReturnsStandardOutputUnchangedWhateverTheExitStatus) {
  EXPECT_EQ(Process::run(QStringLiteral("/bin/echo"), {QStringLiteral("a  b"), QStringLiteral("ü")}, 5),
            QStringLiteral("a  b ü\n"));
  EXPECT_EQ(Process::run(sh(), {QStringLiteral("-c"), QStringLiteral("printf 'x\\r\\n'; echo err >&2; exit 3")}, 5),
            QStringLiteral("x\r\n"));
}

TEST(Process, ArgumentsAreNeverInterpretedByAShell) {
  EXPECT_EQ(Process::run(QStringLiteral("/bin/echo"), {QStringLiteral("$(id); `id` | ;")}, 5),
            QStringLiteral("$(id); `id` | ;\n"));
}

TEST(Process, EmptyWhenItCannotStartOrPrintsInvalidUtf8) {
  EXPECT_EQ(Process::run(QStringLiteral("/nonexistent/program"), {}, 5), QString());
  // Octal 377 is the byte 0xFF, which never occurs in UTF-8. The valid "ok" before it is dropped
  // as well.
  EXPECT_EQ(Process::run(sh(), {QStringLiteral("-c"), QStringLiteral("printf 'ok\\377'")}, 5), QString());
}

TEST(Process, TerminatesAProgramThatRunsPastItsLimit) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The shell writes its own pid, and exec keeps that pid for sleep, so the file names the very
  // process running at the limit.
  const QString pidFile = dir.filePath(QStringLiteral("pid"));
  const auto started = std::chrono::steady_clock::now();
  // The output printed before the limit is not returned either.
  EXPECT_EQ(Process::run(sh(), {QStringLiteral("-c"), QStringLiteral("echo $$ > %1; echo early; exec sleep 30").arg(pidFile)}, 0.3),
            QString());
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  QFile file(pidFile);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const pid_t pid = file.readAll().trimmed().toInt();
  // Unparsable text would give 0, and kill would then address the test's own process group.
  ASSERT_GT(pid, 0);
  // Signal 0 only probes for existence, and an unreaped zombie would still be found.
  EXPECT_NE(kill(pid, 0), 0);  // gone, and reaped
}

TEST(Process, RunsFromManyThreadsAtOnce) {
  std::vector<std::future<QString>> runs;
  // The async policy forces a thread per run; a deferred one would only start at get().
  for (int i = 0; i < 8; ++i)
    runs.push_back(std::async(std::launch::async, [i] {
      return Process::run(QStringLiteral("/bin/echo"), {QString::number(i)}, 10);
    }));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(runs[i].get(), QString::number(i) + QLatin1Char('\n'));
}

}  // namespace
