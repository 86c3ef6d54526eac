#include "widgets/board_feed.h"

#include "platform/byte_paths.h"
#include "platform/heif_image.h"
#include "platform/holder.h"
#include "platform/jpeg.h"
#include "widgets/widget_setup.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr qsizetype kMaxFiles = 400;
constexpr double kRelist = 120;
constexpr double kHold = 7;
constexpr double kDrawSeconds = 1.2;
constexpr int kLongest = 480;
constexpr int kQuality = 55;

bool isPicture(const QString& name) {
  static const QStringList kinds = {"jpg", "jpeg", "png", "gif", "webp", "heic"};
  if (name.startsWith(QLatin1Char('.'))) return false;
  const QStringList pieces = name.split(QLatin1Char('.'), Qt::SkipEmptyParts);
  return !pieces.isEmpty() && kinds.contains(pieces.last().toLower());
}

// The sides that fit the longer one into kLongest, rounded.
QSize fitted(QSize size) {
  const int longest = std::max(size.width(), size.height());
  if (longest <= kLongest) return size;
  const double scale = double(kLongest) / longest;
  return QSize(std::max(1, int(std::lround(size.width() * scale))), std::max(1, int(std::lround(size.height() * scale))));
}

QImage readByQt(QIODevice& file, const QByteArray& format) {
  QImageReader reader(&file, format);
  reader.setAutoTransform(true);
  const QSize stored = reader.size();
  // Decoding at the reduced size keeps a large JPEG fast and small.
  if (stored.isValid() && fitted(stored) != stored) reader.setScaledSize(fitted(stored));
  return reader.read();
}

// The picture upright and at most kLongest pixels on its longer side. Only
// a regular file is read: the open of a FIFO would wait for its writer, and
// the whole slide show with it. The name's extension says which reader goes
// first; the other reads what the name got wrong.
QImage load(const QString& path) {
  const std::unique_ptr<QFile> file = BytePaths::openRegular(QFile::encodeName(path));
  if (!file) return {};
  const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
  const bool heif = format == "heic";
  QImage image = heif ? HeifImage::read(*file).value_or(QImage()) : readByQt(*file, format);
  if (image.isNull() && file->seek(0)) image = heif ? readByQt(*file, {}) : HeifImage::read(*file).value_or(QImage());
  if (image.isNull()) return {};
  const QSize target = fitted(image.size());
  if (target != image.size()) image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return image;
}

// Code point order of the canonical (NFC) form.
bool before(const std::pair<QList<uint>, QString>& a, const std::pair<QList<uint>, QString>& b) {
  return a.first < b.first;
}

}  // namespace

void BoardFeed::loadPhoto() {
  // Taken exactly as stored: a trailing blank names another folder.
  const QString folder = setup().read(QStringLiteral("folder"));
  if (folder.isEmpty()) {
    photoJPEG_.clear();
    return;
  }
  if (photoFiles_.isEmpty() || now() - photoScan_ > kRelist) {
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    std::vector<std::pair<QList<uint>, QString>> kept;
    for (const QString& name : names)
      if (isPicture(name)) kept.emplace_back(name.normalized(QString::NormalizationForm_C).toUcs4(), name);
    std::stable_sort(kept.begin(), kept.end(), before);
    photoFiles_.clear();
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    for (const auto& [key, name] : kept) {
      if (photoFiles_.size() == kMaxFiles) break;
      photoFiles_ << base + name;
    }
    photoScan_ = now();
    photoIndex_ = 0;
  }
  if (photoFiles_.isEmpty()) {
    photoJPEG_.clear();
    return;
  }
  const QString path = photoFiles_[photoIndex_ % photoFiles_.size()];
  ++photoIndex_;
  if (std::optional<QString> text = picture(path)) {
    photoJPEG_ = *text;
    photoHold_ = now() + kHold;
  }
}

std::optional<QString> BoardFeed::picture(const QString& path) {
  // Drawn on a queue of its own: the main thread serves the phones' actions,
  // and a large HEIC photo takes about half a second.
  auto box = std::make_shared<Holder>();
  photoQueue_.async([box, path = QString(path.constData(), path.size())] {
    const QImage image = load(path);
    if (!image.isNull()) {
      if (std::optional<QString> text = Jpeg::base64(image, kQuality)) box->text = std::move(*text);
    }
    box->finish();
  });
  if (!box->wait(kDrawSeconds)) return std::nullopt;
  return std::move(box->text);
}
