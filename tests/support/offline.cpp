#include "tests/support/offline.h"

bool offlineAvailable() {
  static const bool usable = QProcess::execute(QStringLiteral("unshare"), {"-rn", "true"}) == 0;
  return usable;
}

void startOffline(QProcess& process, const QString& binary, const QStringList& args) {
  process.start(QStringLiteral("unshare"), QStringList{QStringLiteral("-rn"), binary} + args);
}

namespace {

QString quoted(const QString& word) {
  QString inner = word;
  return QLatin1Char('\'') + inner.replace(QLatin1Char('\''), QLatin1String("'\\''")) + QLatin1Char('\'');
}

QString command(const QStringList& words) {
  QStringList parts;
  for (const QString& word : words) parts << quoted(word);
  return parts.join(QLatin1Char(' '));
}

}  // namespace

void startOfflineWith(QProcess& process, const QStringList& companion, const QString& binary,
                      const QStringList& args) {
  const QString script = QStringLiteral("ip link set lo up || exit 97; ") + command(companion) +
                         QStringLiteral(" & exec ") + command(QStringList{binary} + args);
  process.start(QStringLiteral("unshare"), {"-rn", "--pid", "--fork", "--kill-child", "sh", "-c", script});
}
