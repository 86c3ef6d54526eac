#include "machine/now_playing.h"

#include <array>

namespace {

// Player bus name (lower case, without its instance) or Identity → the name
// the phone shows. First matching row wins; an empty field matches anything.
// Chromium-based browsers all register as "chromium" and differ by Identity.
struct AppRow {
  const char* player;
  const char* identity;
  const char* app;
};

constexpr std::array kApps{
    AppRow{"youtube-music", "", "YouTube"},
    AppRow{"youtubemusic", "", "YouTube"},
    AppRow{"ytmdesktop", "", "YouTube"},
    AppRow{"", "YouTube Music", "YouTube"},
    AppRow{"spotify", "", "Spotify"},
    AppRow{"firefox", "", "Firefox"},
    AppRow{"chrome", "", "Chrome"},
    AppRow{"google-chrome", "", "Chrome"},
    AppRow{"chromium", "Google Chrome", "Chrome"},
    AppRow{"chromium", "Chromium", "Chrome"},
};

// Shown when a player names itself neither way.
constexpr char kUnnamed[] = "Mac";

bool matches(const char* want, const QString& have) {
  return *want == '\0' || have == QLatin1String(want);
}

}  // namespace

QString NowPlaying::appName(const QString& player, const QString& identity) {
  const QString name = player.toLower();
  for (const AppRow& row : kApps) {
    if (matches(row.player, name) && matches(row.identity, identity)) return QString::fromLatin1(row.app);
  }
  // playerctl names no Identity: a browser of the Chromium family counts as Chrome.
  if (name == QLatin1String("chromium") && identity.isEmpty()) return QStringLiteral("Chrome");
  if (!identity.isEmpty()) return identity;
  if (!player.isEmpty()) return player;
  return QString::fromLatin1(kUnnamed);
}
