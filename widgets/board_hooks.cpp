/*
 * Wraps the spectrum capture and the Discord link in the callbacks the feed expects. The lambdas
 * keep references and run later, from the feed's refreshes, so both objects must outlive the
 * feed's use of them.
 */
#include "widgets/board_hooks.h"

#include "widgets/board_feed.h"
#include "widgets/discord_link.h"
#include "widgets/live_bars.h"

void BoardHooks::plug(BoardFeed& feed, LiveBars& bars, DiscordLink& discord) {
  feed.plug(BoardFeed::Bars{[&bars] { bars.start(); }, [&bars] { bars.stop(); },
                            [&bars] {
                              const Spectrum::Levels levels = bars.bars();
                              return std::vector<int>(levels.begin(), levels.end());
                            }});
  feed.plug(BoardFeed::Discord{[&discord] {
                                 QJsonObject shown;
                                 for (const auto& [key, value] : discord.snap()) shown.insert(key, value);
                                 return shown;
                               },
                               [&discord] { discord.kick(); }});
}
