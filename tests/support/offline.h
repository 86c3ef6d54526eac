#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Whether programs can be started in a network namespace of their own. Tests
// that start the real program skip when not, rather than run it online, with
// the message "needs a network namespace of its own" (scripts/test names them).
bool offlineAvailable();

// A folder named by ZANTOVEL_TEST_HIDE (the install test names the build
// folder) is out of the started programs' sight: an empty folder lies over it
// in a mount namespace of their own.
//
// Starts `binary` in a network namespace of its own, where nothing it sends
// (its ping, its web lookups) can leave the machine; buses, display and sound
// server are path sockets and stay reachable. Needs offlineAvailable().
void startOffline(QProcess& process, const QString& binary, const QStringList& args = {});

// The same, with the namespace's loopback up and `companion` (a program and
// its arguments) started first beside the program, so that the two meet on
// 127.0.0.1. Both run in a process namespace of their own: killing `process`
// ends them together.
void startOfflineWith(QProcess& process, const QStringList& companion, const QString& binary,
                      const QStringList& args = {});
