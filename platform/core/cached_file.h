#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>
#include <string>

// A small file read again only when it changed: asking costs one stat while
// it stays as it was. Safe on any thread.
class CachedFile final {
public:
  // Nanoseconds of the wall clock, the one file times are told in.
  using Clock = std::function<long long()>;
  static long long wallNs();

  explicit CachedFile(Clock now = wallNs) : now_(std::move(now)) {}

  // The contents of `path`; absent when the file is missing or unreadable.
  std::optional<QByteArray> read(const QString& path);
  // The next read reads the file, whatever its times say (after a write of ours).
  void forget();

  struct Stamp {
    unsigned long long device = 0, inode = 0;
    long long size = -1, modifiedNs = 0, changedNs = 0;
    bool operator==(const Stamp&) const = default;
  };

private:
  const Clock now_;
  // Plain strings, never Qt's shared ones: callers on other threads get copies
  // that share nothing with what is kept here.
  std::mutex lock_;
  bool known_ = false;
  std::string path_;
  Stamp stamp_;
  std::optional<std::string> bytes_;
};
