#pragma once

#include <QString>

#include <functional>
#include <optional>

// Stand-ins that tests put in place of the outside world. Never called by the
// program itself.
namespace NowPlaying::Testing {

// Forgets the remembered title, artwork and cover.
void reset();
// The playerctl path (absent: not installed) in place of the one found at
// start. The program starts the tool it found only while a bus names a
// player; a stand-in is started every time unless `onlyWithPlayers`.
void setTool(std::optional<QString> path, bool onlyWithPlayers = false);
// The two music-search services' origins, and the prefix an artwork address
// they give must start with (normally "https://").
void setServices(const QString& first, const QString& second, const QString& artPrefix);
// The time limit of one playerctl command (0: the program's own).
void setCommandSeconds(double seconds);
// Seconds on a monotonic clock, for the artwork's resend interval.
void setClock(std::function<double()> seconds);
// True while a cover lookup runs.
bool coverPending();

}  // namespace NowPlaying::Testing
