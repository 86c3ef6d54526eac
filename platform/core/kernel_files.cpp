/*
 * Reads kernel text files with plain system calls until end or limit, and lists folders through
 * the byte-name walker, as sorted text or as sorted positive numbers.
 */
#include "platform/core/kernel_files.h"

#include "platform/core/byte_paths.h"

#include <QFile>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

std::optional<QByteArray> KernelFiles::read(const QString& path, int limit) {
  const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  QByteArray bytes;
  char buffer[4096];
  bool failed = false;
  while (bytes.size() < limit) {
    // The last chunk is cut to the limit: with 5000, reads ask for at most 4096, then 904 after a
    // full first one.
    const ssize_t n = ::read(fd, buffer, std::min<qsizetype>(sizeof buffer, limit - bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    bytes.append(buffer, n);
  }
  close(fd);
  // An error midway drops what was already read, so a partial text is not taken for a whole one.
  if (failed) return std::nullopt;
  return bytes;
}

QStringList KernelFiles::names(const QString& folder) {
  QStringList names;
  BytePaths::each(QFile::encodeName(folder), [&](const char* name) { names.push_back(QFile::decodeName(name)); });
  names.sort();
  return names;
}

std::vector<std::int64_t> KernelFiles::numbers(const QString& folder) {
  std::vector<std::int64_t> numbers;
  BytePaths::each(QFile::encodeName(folder), [&](const char* name) {
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success.
    errno = 0;
    const long long n = std::strtoll(name, &end, 10);
    // The digit test refuses what strtoll skips, such as "+5" or " 5"; the end test refuses
    // "12ab".
    if (errno == 0 && end != name && *end == '\0' && n > 0 && std::isdigit(static_cast<unsigned char>(*name)))
      numbers.push_back(n);
  });
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}
