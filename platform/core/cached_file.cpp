/*
 * Keeps one file's bytes with the stamp (device, inode, size, times) they were read under. Each
 * read takes a fresh stamp and goes to the disk only if path or stamp differ or the kept reading
 * is not trusted.
 */
#include "platform/core/cached_file.h"

#include "platform/core/files.h"

#include <QFile>

#include <algorithm>

#include <sys/stat.h>
#include <time.h>

namespace {

constexpr long long kNs = 1'000'000'000;
// File times tick coarsely: a write this close to a reading might leave the
// same times and size behind, so such a reading is not trusted again.
constexpr long long kSettleNs = 2 * kNs;

long long ns(const timespec& t) { return static_cast<long long>(t.tv_sec) * kNs + t.tv_nsec; }

std::optional<CachedFile::Stamp> stampOf(const std::string& path) {
  struct stat s {};
  if (path.empty() || stat(path.c_str(), &s) != 0) return std::nullopt;
  return CachedFile::Stamp{s.st_dev, s.st_ino, s.st_size, ns(s.st_mtim), ns(s.st_ctim)};
}

std::optional<QByteArray> copy(const std::optional<std::string>& bytes) {
  if (!bytes) return std::nullopt;
  return QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size()));
}

}  // namespace

long long CachedFile::wallNs() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return ns(t);
}

std::optional<QByteArray> CachedFile::read(const QString& path) {
  const std::string name = QFile::encodeName(path).toStdString();
  // Taken before the contents: a change between the two leaves an older stamp here, so the next
  // call sees a difference and reads again.
  const std::optional<Stamp> stamp = stampOf(name);
  if (!stamp) return std::nullopt;
  std::lock_guard guard(lock_);
  if (!known_ || path_ != name || !(stamp_ == *stamp)) {
    const std::optional<QByteArray> read = Files::read(path);
    bytes_ = read ? std::optional(read->toStdString()) : std::nullopt;
    path_ = name;
    stamp_ = *stamp;
    // A file changed 1 s before the reading stays untrusted and is read again next time; one
    // changed 3 s before is kept.
    known_ = now_() - std::max(stamp->modifiedNs, stamp->changedNs) > kSettleNs;
  }
  return copy(bytes_);
}

void CachedFile::forget() {
  std::lock_guard guard(lock_);
  known_ = false;
}
