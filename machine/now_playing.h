#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

class QImage;

// What this computer is playing, read from its media players: playerctl when it
// is installed, else the MPRIS players on the session bus. The first source
// that is available is the one asked, and its answer is final.
namespace NowPlaying {

struct Snap {
  QString title;
  QString artist;
  QString app;
  bool playing = false;
  double position = 0;  // seconds into the track
  double duration = 0;  // seconds; 0 when the source gives none
  std::optional<QByteArray> art;  // already a 240 × 240 JPEG
  QString artUrl;  // a remote picture of the track, fetched by the cover lookup, never by a reading
};

inline constexpr int kArtSide = 240;
inline constexpr int kArtQuality = 70;

// The "media" message of the push tick, absent when nothing plays. Runs on the
// link's queue; waits for a reading at most the source's time limit and never
// for a cover search.
std::optional<QJsonObject> message();
// The phone's media command ("next", "prev", anything else toggles play and
// pause), handed to the source a reading would ask. Nothing waits for the player.
void command(const QString& cmd);

// The reading of the chosen source.
std::optional<Snap> reading();
// The 240 × 240 JPEG of a picture: rendered on the main thread; another thread
// waits for it at most 0.4 seconds.
std::optional<QByteArray> picture(const QByteArray& bytes);
std::optional<QByteArray> picture(const QImage& image);
// The renderer itself; main thread only. The picture fills the square, centred,
// its overflow cut off.
std::optional<QByteArray> jpeg(const QImage& image);

// The application name of a player, from its bus name and Identity.
QString appName(const QString& player, const QString& identity);
// The words a cover is searched for: video suffixes cut off, an artist taken
// from "Artist - Title" when none is given, at most 80 characters.
QString searchTerms(const QString& title, const QString& artist);
// The string value of `key` in compact JSON text, found by plain text search.
QString jsonString(const QString& text, const QString& key);

}  // namespace NowPlaying
