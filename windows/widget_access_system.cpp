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
  WidgetSetup& setup = WidgetSetup::shared();
  const Hands hands{prompter,
                    [&setup](const QString& key) { return setup.read(key); },
                    [&setup](const QString& key, const QString& value) { return setup.write(key, value); },
                    [] { DiscordLink::shared().kick(); },
                    [] { LiveBars::shared().start(); }};
  return prepare(kind, hands);
}
