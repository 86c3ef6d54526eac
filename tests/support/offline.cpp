/*
 * Starts programs through unshare, with their own user and network namespaces. With no folder to
 * hide and no companion, the program is handed to unshare directly; otherwise a sh script prepares
 * the namespace and then execs the program, with paths and arguments quoted for the shell.
 */
#include "tests/support/offline.h"

bool offlineAvailable() {
  static const bool usable = QProcess::execute(QStringLiteral("unshare"), {"-rn", "true"}) == 0;
  return usable;
}

namespace {

QString quoted(const QString& word) {
  QString inner = word;
  // Nothing can be escaped inside single quotes, so each quote closes the string, adds an escaped
  // one and reopens it: it's becomes 'it'\''s'.
  return QLatin1Char('\'') + inner.replace(QLatin1Char('\''), QLatin1String("'\\''")) + QLatin1Char('\'');
}

QString command(const QStringList& words) {
  QStringList parts;
  for (const QString& word : words) parts << quoted(word);
  return parts.join(QLatin1Char(' '));
}

// The shell words that cover the hidden folder, if one is named, before the rest runs.
QString hiding() {
  const QString hidden = qEnvironmentVariable("ZANTOVEL_TEST_HIDE");
  if (hidden.isEmpty()) return {};
  // A failed mount ends the shell with 96, so the program does not run with the folder in sight.
  return QStringLiteral("mount -t tmpfs zantovel-hidden ") + quoted(hidden) + QStringLiteral(" || exit 96; ");
}

QStringList namespaces(const QStringList& more) {
  QStringList options{QStringLiteral("-rn")};
  if (!qEnvironmentVariableIsEmpty("ZANTOVEL_TEST_HIDE")) options << QStringLiteral("--mount");
  return options + more;
}

}  // namespace

void startOffline(QProcess& process, const QString& binary, const QStringList& args) {
  if (qEnvironmentVariableIsEmpty("ZANTOVEL_TEST_HIDE")) {
    process.start(QStringLiteral("unshare"), QStringList{QStringLiteral("-rn"), binary} + args);
    return;
  }
  process.start(QStringLiteral("unshare"),
                namespaces({"sh", "-c", hiding() + QStringLiteral("exec ") + command(QStringList{binary} + args)}));
}

void startOfflineWith(QProcess& process, const QStringList& companion, const QString& binary,
                      const QStringList& args) {
  // A new network namespace starts with its loopback down, so it is raised before either program
  // runs.
  const QString script = hiding() + QStringLiteral("ip link set lo up || exit 97; ") + command(companion) +
                         QStringLiteral(" & exec ") + command(QStringList{binary} + args);
  // --fork makes sh the first process of the new process namespace, and exec puts the program in
  // its place: when that one ends, the kernel ends the companion too.
  process.start(QStringLiteral("unshare"), namespaces({"--pid", "--fork", "--kill-child", "sh", "-c", script}));
}
