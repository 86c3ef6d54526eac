/*
 * Lists folders and opens files by raw byte names, with no conversion to text. One loop over the
 * directory serves both listings, and the opener hands back a descriptor only after checking what
 * it refers to.
 */
#include "platform/core/byte_paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

void BytePaths::each(const QByteArray& folder, const std::function<void(const char* name)>& take) {
  DIR* dir = ::opendir(folder.constData());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    take(entry->d_name);
  }
  ::closedir(dir);
}

std::vector<QByteArray> BytePaths::names(const QByteArray& folder) {
  std::vector<QByteArray> out;
  // Copies the bytes, since the entry's name is gone after the call.
  each(folder, [&](const char* name) { out.emplace_back(name); });
  return out;
}

std::unique_ptr<QFile> BytePaths::openRegular(const QByteArray& path) {
  // O_NONBLOCK: the open of a FIFO without a writer returns at once instead
  // of waiting for one; fstat then tells what was opened.
  const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  // The flag was only for the open; cleared here, the caller gets an ordinary blocking descriptor.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return nullptr;
  }
  auto file = std::make_unique<QFile>();
  // On success the QFile owns the descriptor and closes it; until then each failing path must
  // close it.
  if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return nullptr;
  }
  return file;
}
