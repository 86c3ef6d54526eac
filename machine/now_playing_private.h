#pragma once

// Shared by the now-playing sources, the "media" message and the cover lookup.

#include "machine/now_playing.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace NowPlaying::Private {

// playerctl's path, looked up once at first use.
std::optional<QString> tool();
// The MPRIS reading, also asked for artwork when playerctl gave none.
std::optional<Snap> system();

// Seconds on a monotonic clock.
double now();

// The cover found for artist + "\n" + title, when one is known and not empty.
std::optional<QByteArray> knownCover(const QString& key);
// Starts the background lookup for the track unless one runs or its result is known.
void ensureCover(const QString& title, const QString& artist, const QString& artUrl);
void forgetCover();

}  // namespace NowPlaying::Private
