#pragma once

#include <QHash>
#include <QImage>
#include <QString>

#include <mutex>
#include <optional>

namespace Jpeg {

// The image as JPEG at `quality` (0 to 100). None when encoding fails. Any thread.
std::optional<QByteArray> encode(const QImage& image, int quality);

// The image as JPEG at `quality` (0 to 100; a compression factor × 100), in
// standard Base64 without line breaks. None when encoding fails. Any thread.
std::optional<QString> base64(const QImage& image, int quality);

}  // namespace Jpeg

// Finished pictures by key, for the life of the process, behind a lock of
// their own. The lock is never held while drawing: two callers that miss at
// once both draw, and the later store wins with an equal picture.
class PictureCache final {
public:
  std::optional<QString> find(const QString& key) const {
    const std::lock_guard guard(lock_);
    const auto it = pictures_.constFind(key);
    if (it == pictures_.constEnd()) return std::nullopt;
    return *it;
  }
  void store(const QString& key, const QString& picture) {
    const std::lock_guard guard(lock_);
    pictures_.insert(key, picture);
  }

private:
  mutable std::mutex lock_;
  QHash<QString, QString> pictures_;
};
