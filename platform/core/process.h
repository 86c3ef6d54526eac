#pragma once

#include <QString>
#include <QStringList>

// External programs, started directly (never through a shell).
namespace Process {

// Runs `path` with `args`, waits at most `timeoutSeconds` and returns its
// standard output as UTF-8, whatever its exit status. Empty when the program
// cannot be started, runs past its limit (it is then terminated) or prints
// something that is not UTF-8. Standard input and standard error are the null
// device. Safe on any thread.
QString run(const QString& path, const QStringList& args, double timeoutSeconds);

}  // namespace Process
