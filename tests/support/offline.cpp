#include "tests/support/offline.h"

bool offlineAvailable() {
  static const bool usable = QProcess::execute(QStringLiteral("unshare"), {"-rn", "true"}) == 0;
  return usable;
}

void startOffline(QProcess& process, const QString& binary, const QStringList& args) {
  process.start(QStringLiteral("unshare"), QStringList{QStringLiteral("-rn"), binary} + args);
}
