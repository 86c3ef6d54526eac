#include "widgets/board_photo.h"

#include "language/tongue.h"
#include "platform/core/byte_paths.h"
#include "platform/images/heif_image.h"
#include "platform/images/heif_planes.h"
#include "platform/core/holder.h"
#include "platform/images/jpeg.h"
#include "widgets/board_keys.h"
#include "widgets/widget_setup.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr qsizetype kMaxFiles = 400;
constexpr double kRelist = 120;
constexpr double kHold = 7;
constexpr double kDrawSeconds = 1.2;
constexpr int kLongest = 480;
constexpr int kQuality = 55;

// Names are bytes: only the extension, plain ASCII, has to be read.
bool isPicture(const QByteArray& name) {
  static const QList<QByteArray> kinds = {"jpg", "jpeg", "png", "gif", "webp", "heic"};
  if (name.startsWith('.')) return false;
  const QList<QByteArray> pieces = name.split('.');
  for (auto it = pieces.crbegin(); it != pieces.crend(); ++it)
    if (!it->isEmpty()) return kinds.contains(it->toLower());
  return false;
}

QByteArray extension(const QByteArray& path) {
  const qsizetype dot = path.lastIndexOf('.');
  const qsizetype slash = path.lastIndexOf('/');
  return dot > slash ? path.mid(dot + 1).toLower() : QByteArray();
}

QImage readByQt(QIODevice& file, const QByteArray& format) {
  QImageReader reader(&file, format);
  reader.setAutoTransform(true);
  const QSize stored = reader.size();
  const QSize target = HeifPlanes::fitted(stored, kLongest);
  // Decoding at the reduced size keeps a large JPEG fast and small.
  if (stored.isValid() && target != stored) reader.setScaledSize(target);
  return reader.read();
}

// The picture upright and at most kLongest pixels on its longer side. Only
// a regular file is read: the open of a FIFO would wait for its writer, and
// the whole slide show with it. The name's extension says which reader goes
// first; what the name got wrong, the file's first bytes tell.
QImage readPicture(const QByteArray& path) {
  const std::unique_ptr<QFile> file = BytePaths::openRegular(path);
  if (!file) return {};
  const QByteArray format = extension(path);
  const auto heif = [&file] { return HeifImage::read(*file, kLongest).value_or(QImage()); };
  const auto named = [&file, &format] { return readByQt(*file, format); };
  const auto probed = [&file] { return readByQt(*file, {}); };
  const std::vector<std::function<QImage()>> readers =
      format == "heic" ? std::vector<std::function<QImage()>>{heif, probed}
                       : std::vector<std::function<QImage()>>{named, probed, heif};
  QImage image;
  for (const auto& reader : readers) {
    if (!file->seek(0)) return {};
    image = reader();
    if (!image.isNull()) break;
  }
  if (image.isNull()) return {};
  const QSize target = HeifPlanes::fitted(image.size(), kLongest);
  if (target != image.size()) image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return image;
}

// Code point order of the canonical (NFC) form; a name that is no UTF-8
// sorts by its text with replacement characters, then by its bytes.
struct Listed {
  QList<uint> key;
  QByteArray name;
};
bool before(const Listed& a, const Listed& b) { return a.key != b.key ? a.key < b.key : a.name < b.name; }

}  // namespace

BoardPhoto::BoardPhoto(std::function<WidgetSetup&()> setup, std::function<double()> now,
                       std::function<void()> beforeDraw)
    : setup_(std::move(setup)), now_(std::move(now)), beforeDraw_(std::move(beforeDraw)) {}

std::span<const char* const> BoardPhoto::kinds() const {
  static constexpr const char* kKinds[] = {"photos"};
  return kKinds;
}

void BoardPhoto::show(QJsonObject& board) const {
  board.insert(QStringLiteral("photoMissing"),
               BoardKeys::unlessEmpty(jpeg_.isEmpty(), Tongue::t(QStringLiteral("Bitte im Programm einen Ordner wählen."))));
}

void BoardPhoto::load() {
  // Taken exactly as stored: a trailing blank names another folder.
  const QString folder = setup_().read(QStringLiteral("folder"));
  if (folder.isEmpty()) {
    jpeg_.clear();
    return;
  }
  if (files_.isEmpty() || now_() - scanned_ > kRelist) list(folder);
  if (files_.isEmpty()) {
    jpeg_.clear();
    return;
  }
  const QByteArray path = files_[index_ % files_.size()];
  const std::optional<QString> text = picture(path);
  // A drawing that ran past its limit goes on, and the next step shows its
  // picture rather than dropping it and starting another.
  if (!late_) ++index_;
  if (text) {
    jpeg_ = *text;
    hold_ = now_() + kHold;
  }
}

void BoardPhoto::list(const QString& folder) {
  std::vector<Listed> kept;
  const QByteArray where = QFile::encodeName(folder);
  for (QByteArray& name : BytePaths::names(where))
    if (isPicture(name))
      kept.push_back({QString::fromUtf8(name).normalized(QString::NormalizationForm_C).toUcs4(), std::move(name)});
  std::sort(kept.begin(), kept.end(), before);
  files_.clear();
  const QByteArray base = where.endsWith('/') ? where : where + '/';
  for (const Listed& entry : kept) {
    if (files_.size() == kMaxFiles) break;
    files_ << base + entry.name;
  }
  scanned_ = now_();
  index_ = 0;
}

std::optional<QString> BoardPhoto::picture(const QByteArray& path) {
  const bool again = late_ && late_->path == path;
  const std::shared_ptr<Holder> box = again ? late_->box : draw(path);
  late_.reset();
  if (box->wait(kDrawSeconds)) return std::move(box->text);
  // Late once: kept for the next step. Late again: given up.
  if (!again) late_ = LateDraw{path, box};
  return std::nullopt;
}

std::shared_ptr<Holder> BoardPhoto::draw(const QByteArray& path) {
  // Drawn on a queue of its own: the main thread serves the phones' actions,
  // and a large HEIC photo takes a while.
  auto box = std::make_shared<Holder>();
  queue_.async([this, box, path = QByteArray(path.constData(), path.size())] {
    if (beforeDraw_) beforeDraw_();
    const QImage image = readPicture(path);
    if (!image.isNull()) {
      if (std::optional<QString> text = Jpeg::base64(image, kQuality)) box->text = std::move(*text);
    }
    box->finish();
  });
  return box;
}
