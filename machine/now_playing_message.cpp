/*
 * Builds the "media" message of a push tick: takes a reading, fills in artwork when it has none,
 * and decides whether the picture goes along this time. The last picture and title are remembered
 * between ticks, so an unchanged picture is repeated only at intervals while text and position go
 * out with each message. A cover still being looked up does not hold the message back; a later
 * tick picks it up.
 */
#include "machine/now_playing.h"
#include "machine/now_playing_private.h"
#include "machine/now_playing_testing.h"

#include "language/outside_text.h"

#include <chrono>
#include <functional>
#include <limits>
#include <mutex>

namespace {

constexpr double kResendSeconds = 20;

// Touched only by the push tick (and by tests between ticks).
struct Sent {
  QString cachedTitle;
  QByteArray lastArt;  // empty when no artwork is current
  double artSent = -std::numeric_limits<double>::infinity();
};

Sent& sent() {
  static Sent s;
  return s;
}

struct Clock {
  std::mutex lock;
  std::function<double()> seconds;
};

Clock& testClock() {
  static Clock c;
  return c;
}

// The artwork the reading lacks: from the MPRIS players when playerctl gave
// none, else from the cover memory, else a lookup starts for the next ticks.
std::optional<QByteArray> fillArt(const NowPlaying::Snap& reading) {
  // Without playerctl the reading already came from system(), so only a playerctl reading has a
  // second source to ask. That source may be on another track, hence the comparison of titles.
  if (NowPlaying::Private::tool()) {
    const auto other = NowPlaying::Private::system();
    if (other && other->art && (other->title.isEmpty() || other->title == reading.title)) return other->art;
  }
  // Has to equal the key ensureCover() builds, artist first, or a finished cover would never be
  // found.
  const QString key = reading.artist + QLatin1Char('\n') + reading.title;
  if (auto known = NowPlaying::Private::knownCover(key)) return known;
  NowPlaying::Private::ensureCover(reading.title, reading.artist, reading.artUrl);
  return std::nullopt;
}

}  // namespace

double NowPlaying::Private::now() {
  Clock& c = testClock();
  {
    std::lock_guard guard(c.lock);
    if (c.seconds) return c.seconds();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void NowPlaying::Testing::setClock(std::function<double()> seconds) {
  Clock& c = testClock();
  std::lock_guard guard(c.lock);
  c.seconds = std::move(seconds);
}

// A lookup still running finds its key gone and drops its result.
void NowPlaying::Testing::reset() {
  sent() = Sent();
  Private::forgetCover();
}

std::optional<QJsonObject> NowPlaying::message() {
  const std::optional<Snap> reading = NowPlaying::reading();
  if (!reading || (reading->title.isEmpty() && reading->artist.isEmpty())) return std::nullopt;

  std::optional<QByteArray> art = reading->art;
  if (!art) art = fillArt(*reading);

  Sent& s = sent();
  bool changed = false;
  // A cover found some ticks later arrives here under an unchanged title and goes out at once.
  if (art && !art->isEmpty() && *art != s.lastArt) {
    s.lastArt = *art;
    changed = true;
  }
  if (reading->title != s.cachedTitle) {
    s.cachedTitle = reading->title;
    // A new track without its own artwork must not show the previous one.
    if (!art || art->isEmpty()) {
      s.lastArt.clear();
      s.artSent = -std::numeric_limits<double>::infinity();
      changed = false;
    }
  }

  QJsonObject message{
      {QStringLiteral("t"), QStringLiteral("media")},
      {QStringLiteral("title"), OutsideText::cap(reading->title)},
      {QStringLiteral("artist"), OutsideText::cap(reading->artist)},
      {QStringLiteral("app"), OutsideText::cap(reading->app)},
      {QStringLiteral("playing"), reading->playing},
      {QStringLiteral("pos"), reading->position},
      {QStringLiteral("dur"), reading->duration},
  };
  const double now = Private::now();
  // A picture sent at 100 s stays out at 120 s and goes again at the first tick after that. The
  // infinite start value lets a first picture pass.
  if (!s.lastArt.isEmpty() && (changed || now - s.artSent > kResendSeconds)) {
    message.insert(QStringLiteral("art"), QString::fromLatin1(s.lastArt.toBase64()));
    s.artSent = now;
  }
  return message;
}
