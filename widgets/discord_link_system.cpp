#include "widgets/discord_link.h"

// Until the data-source settings arrive, the link reads no client id and so
// shows nothing.
DiscordLink::Settings DiscordLink::Settings::system() {
  return {[](const QString&) { return QString(); }, [](const QString&, const QString&) {}};
}
