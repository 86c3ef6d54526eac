#include "status/now_playing.h"
#include "status/now_playing_private.h"

#include "platform/players.h"

namespace {

// How long the player a command goes to may take to be found.
constexpr double kChooseSeconds = 0.35;

Players::Command commandFor(const QString& cmd) {
  if (cmd == QLatin1String("next")) return Players::Command::next;
  if (cmd == QLatin1String("prev")) return Players::Command::previous;
  return Players::Command::playPause;
}

}  // namespace

void NowPlaying::command(const QString& cmd) {
  const Players::Command command = commandFor(cmd);
  // playerctl, when installed, is the only way tried, whatever it does.
  if (const auto tool = Private::tool()) {
    Players::toolCommand(*tool, command);
    return;
  }
  Players::busCommand(command, kChooseSeconds);
}
