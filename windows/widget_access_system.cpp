#include "widgets/discord_link.h"
#include "widgets/live_bars.h"
#include "widgets/widget_setup.h"
#include "windows/dialog_prompter.h"
#include "windows/widget_access.h"

// The setup as the program runs it: the real dialogs, the settings of
// "sources.json" and the credential store, the Discord link and the audio
// capture.
bool WidgetAccess::prepare(const QString& kind) {
  DialogPrompter prompter;
  Hands wired = hands(prompter, WidgetSetup::shared());
  wired.kickDiscord = [] { DiscordLink::shared().kick(); };
  wired.startBars = [] { LiveBars::shared().start(); };
  return prepare(kind, wired);
}
