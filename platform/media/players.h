#pragma once

#include <QString>

#include <optional>

// The media players of the desktop: MPRIS players on the session bus, and
// playerctl, which speaks to the same players, when it is installed.
namespace Players {

// What one player reports about its current track, in its own words.
struct Track {
  QString player;    // bus name without "org.mpris.MediaPlayer2." and any ".instance…" part
  QString identity;  // the player's Identity; playerctl does not tell it
  bool playing = false;
  QString title;
  QString artist;    // several artists joined by ", "
  QString album;
  QString artUrl;    // mpris:artUrl as given
  double position = 0;  // seconds
  double duration = 0;  // seconds; 0 when the player gives none
};

enum class Command { next, previous, playPause };

// The first of /usr/bin/playerctl and /usr/local/bin/playerctl that is an
// executable file.
std::optional<QString> findTool();
// The track of the player playerctl picks. Absent when the tool cannot start,
// runs past `seconds` or reports no player.
std::optional<Track> toolTrack(const QString& tool, double seconds);
// False only when every bus playerctl asks names no MPRIS player: the session
// bus of this process's environment, which the tool inherits, and the system
// bus. One call per bus costs far less than starting the tool. True when the
// session bus is not named in the environment or a bus does not answer
// within `seconds`.
bool toolMayFindPlayer(double seconds);
// Runs playerctl with the command until it ends, at most `seconds` (then it
// is ended).
void toolCommand(const QString& tool, Command command, double seconds);

// The MPRIS players on the session bus, one that is playing preferred, else the
// first that has a track. Every call together stays within `seconds`. Absent
// without a bus or a player with a track.
std::optional<Track> busTrack(double seconds);
// Sends the command to the player busTrack would choose (a playing one, else one
// with a track, else the first) without waiting for its answer. False when no
// player is found within `seconds` or the call could not be sent.
bool busCommand(Command command, double seconds);

// For tests: points the MPRIS calls at the bus at `address` ("" is the
// session bus again), or with std::nullopt at none, as on a desktop without a
// session bus.
void useBus(std::optional<QString> address);

}  // namespace Players
