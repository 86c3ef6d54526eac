/*
 * Starts programs detached and hands existing files or folders to the desktop's default handler.
 * Both functions return false early when the program or path cannot be found.
 */
#include "platform/desktop/workspace.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

bool Workspace::startDetached(const QString& program, const QStringList& args,
                              const QString& workingDirectory) {
  if (program.isEmpty()) return false;
  const QString resolved = QStandardPaths::findExecutable(program);
  if (resolved.isEmpty()) return false;
  QProcess process;
  process.setProgram(resolved);
  process.setArguments(args);
  // A working directory that is not an existing folder is ignored, and the program then starts in
  // this process's own.
  if (!workingDirectory.isEmpty() && QFileInfo(workingDirectory).isDir()) {
    process.setWorkingDirectory(workingDirectory);
  }
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  return process.startDetached();
}

bool Workspace::openPath(const QString& path) {
  if (path.isEmpty() || !QFileInfo::exists(path)) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
