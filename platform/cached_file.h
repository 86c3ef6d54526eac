#pragma once

#include <QByteArray>
#include <QString>

#include <mutex>
#include <optional>

// A small file read again only when it changed: asking costs one stat while
// it stays as it was. Safe on any thread.
class CachedFile final {
public:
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
  std::mutex lock_;
  bool known_ = false;
  QString path_;
  Stamp stamp_;
  std::optional<QByteArray> bytes_;
};
