#include "machine/now_playing.h"
#include "machine/now_playing_private.h"
#include "machine/now_playing_testing.h"

#include "platform/core/byte_paths.h"
#include "platform/core/holder.h"
#include "platform/images/jpeg.h"
#include "platform/core/main_queue.h"
#include "platform/media/players.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace {

constexpr double kToolSeconds = 1.2;
constexpr double kBusSeconds = 0.35;
constexpr double kRenderSeconds = 0.4;
// A local artwork file larger than this is not read.
constexpr qint64 kMaxArtFile = 8 * 1024 * 1024;

struct ToolPath {
  std::mutex lock;
  bool known = false;
  std::optional<QString> path;
  // Started only while one of its buses may name a player.
  bool onlyWithPlayers = true;
};

ToolPath& toolPath() {
  static ToolPath path;
  return path;
}

bool toolOnlyWithPlayers() {
  ToolPath& t = toolPath();
  std::lock_guard guard(t.lock);
  return t.onlyWithPlayers;
}

// Only a regular file is read, as the opened file tells: a pipe or a device
// named as artwork would block the tick or never end.
std::optional<QByteArray> readArtFile(const QString& path) {
  const std::unique_ptr<QFile> file = BytePaths::openRegular(QFile::encodeName(path));
  if (!file || file->size() > kMaxArtFile) return std::nullopt;
  QByteArray bytes = file->read(kMaxArtFile + 1);
  if (bytes.isEmpty() || bytes.size() > kMaxArtFile) return std::nullopt;
  return bytes;
}

// A local picture is rendered now; a remote one is left to the cover lookup.
void takeArt(const Players::Track& track, NowPlaying::Snap& snap) {
  const QUrl url(track.artUrl);
  if (url.isLocalFile()) {
    if (const auto bytes = readArtFile(url.toLocalFile())) snap.art = NowPlaying::picture(*bytes);
  } else if (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")) {
    snap.artUrl = track.artUrl;
  }
}

std::optional<NowPlaying::Snap> fromCli(const QString& tool) {
  // Starting the tool costs more than all else in a tick, and without a
  // player on its buses it would find none. The check shares its time limit.
  const QDeadlineTimer deadline(static_cast<qint64>(kToolSeconds * 1000));
  if (toolOnlyWithPlayers() && !Players::toolMayFindPlayer(kBusSeconds)) return std::nullopt;
  const auto track = Players::toolTrack(tool, std::max<qint64>(1, deadline.remainingTime()) / 1000.0);
  if (!track || track->title.isEmpty()) return std::nullopt;
  NowPlaying::Snap snap;
  snap.title = track->title;
  if (track->artist.isEmpty())
    snap.artist = track->album;
  else if (!track->album.isEmpty())
    snap.artist = track->artist + QStringLiteral(" \u00b7 ") + track->album;
  else
    snap.artist = track->artist;
  snap.app = NowPlaying::appName(track->player, track->identity);
  snap.playing = track->playing;
  // playerctl reads the position live, so it needs no catching up.
  snap.position = track->position;
  snap.duration = track->duration;
  if (snap.duration > 1) snap.position = std::min(snap.position, snap.duration);
  takeArt(*track, snap);
  return snap;
}

std::optional<QByteArray> onMain(std::function<std::optional<QByteArray>()> work) {
  if (Main::isCurrent()) return work();
  auto box = std::make_shared<Holder>();
  Main::async([box, work = std::move(work)] {
    box->data = work();
    box->finish();
  });
  // A busy main thread costs the artwork, not the reading; the late result is dropped.
  if (!box->wait(kRenderSeconds)) return std::nullopt;
  return box->data;
}

}  // namespace

std::optional<QString> NowPlaying::Private::tool() {
  ToolPath& t = toolPath();
  std::lock_guard guard(t.lock);
  if (!t.known) {
    t.path = Players::findTool();
    t.known = true;
  }
  return t.path;
}

void NowPlaying::Testing::setTool(std::optional<QString> path, bool onlyWithPlayers) {
  ToolPath& t = toolPath();
  std::lock_guard guard(t.lock);
  t.path = std::move(path);
  t.known = true;
  t.onlyWithPlayers = onlyWithPlayers;
}

std::optional<NowPlaying::Snap> NowPlaying::Private::system() {
  const auto track = Players::busTrack(kBusSeconds);
  if (!track) return std::nullopt;
  Snap snap;
  snap.title = track->title;
  snap.artist = track->artist;
  snap.app = appName(track->player, track->identity);
  snap.playing = track->playing;
  snap.position = track->position;
  snap.duration = track->duration;
  takeArt(*track, snap);
  if (snap.title.isEmpty() && snap.artist.isEmpty()) return std::nullopt;
  return snap;
}

std::optional<NowPlaying::Snap> NowPlaying::reading() {
  if (const auto path = Private::tool()) return fromCli(*path);
  return Private::system();
}

std::optional<QByteArray> NowPlaying::picture(const QByteArray& bytes) {
  return onMain([bytes]() -> std::optional<QByteArray> {
    QImage image;
    if (!image.loadFromData(bytes)) return std::nullopt;
    return jpeg(image);
  });
}

std::optional<QByteArray> NowPlaying::picture(const QImage& image) {
  return onMain([image] { return jpeg(image); });
}

std::optional<QByteArray> NowPlaying::jpeg(const QImage& image) {
  if (image.isNull()) return std::nullopt;
  // Scaled so that it fills the square, centred, the overflow cut off. Scaling
  // and cutting by hand (rather than painting) keeps small pictures on this
  // thread; Qt paints large areas on a pool of its own.
  const double w = image.width();
  const double h = image.height();
  const double scale = std::max(kArtSide / std::max(w, 1.0), kArtSide / std::max(h, 1.0));
  const QSize size(std::max(kArtSide, static_cast<int>(std::lround(w * scale))),
                   std::max(kArtSide, static_cast<int>(std::lround(h * scale))));
  const QImage scaled = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const QImage square = scaled.copy((size.width() - kArtSide) / 2, (size.height() - kArtSide) / 2, kArtSide, kArtSide);
  if (square.size() != QSize(kArtSide, kArtSide)) return std::nullopt;
  return Jpeg::encode(square, kArtQuality);
}
