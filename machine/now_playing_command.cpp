#include "machine/now_playing.h"
#include "machine/now_playing_private.h"
#include "machine/now_playing_testing.h"

#include "platform/media/players.h"
#include "platform/core/serial_queue.h"

#include <mutex>
#include <optional>
#include <string>

namespace {

// How long the player a command goes to may take to be found.
constexpr double kChooseSeconds = 0.35;
// How long one playerctl command may run before it is ended.
constexpr double kToolSeconds = 3;

Players::Command commandFor(const QString& cmd) {
  if (cmd == QLatin1String("next")) return Players::Command::next;
  if (cmd == QLatin1String("prev")) return Players::Command::previous;
  return Players::Command::playPause;
}

// The tool's commands run one at a time on a queue of their own; of those
// that come meanwhile only the newest waits, so a phone that presses fast
// never piles up processes.
struct ToolCommands {
  std::mutex lock;
  std::optional<Players::Command> waiting;  // under lock
  bool draining = false;                    // under lock
  double seconds = kToolSeconds;            // under lock
  SerialQueue queue{QStringLiteral("zantovel.media")};

  static ToolCommands& shared() {
    static ToolCommands* const commands = new ToolCommands();  // its queue may still run at exit
    return *commands;
  }

  void drain(const std::string& tool) {
    const QString path = QString::fromStdString(tool);
    for (;;) {
      Players::Command next;
      double limit;
      {
        std::lock_guard guard(lock);
        if (!waiting) {
          draining = false;
          return;
        }
        next = *waiting;
        waiting.reset();
        limit = seconds;
      }
      Players::toolCommand(path, next, limit);
    }
  }
};

}  // namespace

void NowPlaying::Testing::setCommandSeconds(double seconds) {
  ToolCommands& commands = ToolCommands::shared();
  std::lock_guard guard(commands.lock);
  commands.seconds = seconds > 0 ? seconds : kToolSeconds;
}

void NowPlaying::command(const QString& cmd) {
  const Players::Command command = commandFor(cmd);
  // playerctl, when installed, is the only way tried, whatever it does.
  if (const auto tool = Private::tool()) {
    ToolCommands& commands = ToolCommands::shared();
    {
      std::lock_guard guard(commands.lock);
      commands.waiting = command;
      if (commands.draining) return;
      commands.draining = true;
    }
    commands.queue.async([&commands, path = tool->toStdString()] { commands.drain(path); });
    return;
  }
  Players::busCommand(command, kChooseSeconds);
}
