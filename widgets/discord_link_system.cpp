/*
 * Connects the link's settings to the shared WidgetSetup, reading through readForBoard() and
 * storing through write().
 */
#include "widgets/discord_link.h"

#include "widgets/widget_setup.h"

DiscordLink::Settings DiscordLink::Settings::system() {
  return {[](const QString& key) { return WidgetSetup::shared().readForBoard(key); },
          [](const QString& key, const QString& value) { WidgetSetup::shared().write(key, value); }};
}
