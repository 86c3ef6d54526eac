/*
 * Collects process numbers from the address files under a config folder, then ends the processes
 * among them that /proc still names ibus-daemon. The name is checked before SIGTERM is sent and
 * again during the wait, so a number taken over by another program counts as ended.
 */
#include "tests/support/ibus_daemons.h"

#include "tests/support/spin.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <csignal>

std::vector<pid_t> IBusDaemons::writtenUnder(const QString& configHome) {
  std::vector<pid_t> daemons;
  const QDir bus(configHome + QStringLiteral("/ibus/bus"));
  // MultilineOption lets ^ and $ match at line ends inside the file, so a line
  // "IBUS_DAEMON_PID=412" among others yields 412.
  const QRegularExpression pid(QStringLiteral("^IBUS_DAEMON_PID=([0-9]+)$"), QRegularExpression::MultilineOption);
  for (const QString& name : bus.entryList(QDir::Files)) {
    QFile file(bus.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QRegularExpressionMatch found = pid.match(QString::fromUtf8(file.readAll()));
    if (found.hasMatch()) daemons.push_back(pid_t(found.captured(1).toInt()));
  }
  return daemons;
}

namespace {

// The address may outlive its daemon, and its number go to another process.
bool isIBus(pid_t process) {
  QFile comm(QStringLiteral("/proc/%1/comm").arg(process));
  return comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "ibus-daemon";
}

}  // namespace

void IBusDaemons::endUnder(const QString& configHome) {
  for (const pid_t daemon : writtenUnder(configHome)) {
    if (!isIBus(daemon)) continue;
    ::kill(daemon, SIGTERM);
    // Signal 0 delivers nothing and only asks whether the process exists; one still there after 10
    // seconds gets SIGKILL.
    if (!spinUntil([&] { return ::kill(daemon, 0) != 0 || !isIBus(daemon); }, 10)) ::kill(daemon, SIGKILL);
  }
}
