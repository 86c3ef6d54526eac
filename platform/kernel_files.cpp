/*
 * Reads a file up to a byte limit, or lists a folder's entries, through plain POSIX calls with Qt
 * types at the edges; nothing stays open between calls.
 */
#include "platform/kernel_files.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

std::optional<QByteArray> KernelFiles::read(const QString& path, int limit) {
  const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  QByteArray bytes;
  char buffer[4096];
  bool failed = false;
  // With a limit of 5000 the first pass asks for 4096 bytes and the second for at most 904. A
  // failed read discards what was already gathered.
  while (bytes.size() < limit) {
    const ssize_t n = ::read(fd, buffer, std::min<qsizetype>(sizeof buffer, limit - bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    bytes.append(buffer, n);
  }
  close(fd);
  if (failed) return std::nullopt;
  return bytes;
}

QStringList KernelFiles::names(const QString& folder) {
  QStringList names;
  DIR* dir = opendir(QFile::encodeName(folder).constData());
  if (!dir) return names;
  while (const dirent* entry = readdir(dir)) {
    const QString name = QFile::decodeName(entry->d_name);
    if (name != QLatin1String(".") && name != QLatin1String("..")) names.push_back(name);
  }
  closedir(dir);
  names.sort();
  return names;
}
