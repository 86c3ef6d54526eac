#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Whether programs can be started in a network namespace of their own. Tests
// that start the real program skip when not, rather than run it online, with
// the message "needs a network namespace of its own" (scripts/test names them).
bool offlineAvailable();

// Starts `binary` in a network namespace of its own, where nothing it sends
// (its ping, its web lookups) can leave the machine; buses, display and sound
// server are path sockets and stay reachable. Needs offlineAvailable().
void startOffline(QProcess& process, const QString& binary, const QStringList& args = {});
