#pragma once

#include <QString>
#include <QStringList>

// Opening programs and files the way the desktop does.
namespace Workspace {

// Starts `program` (a path, or a name looked up in PATH) with `args`,
// detached: it outlives this process, is never waited for and runs without a
// shell, its standard streams on the null device. `workingDirectory` empty:
// this process's. True when the program was started.
bool startDetached(const QString& program, const QStringList& args,
                   const QString& workingDirectory = QString());

// Opens a file or folder with the desktop's default handler. Main thread.
bool openPath(const QString& path);

}  // namespace Workspace
