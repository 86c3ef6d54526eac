/*
 * Checks that a Discord source shows its sign-in text until it has hooks and a load brings a
 * result, and that the load reads the snapshot and kicks one refresh.
 */
#include "tests/language/language_fixture.h"
#include "widgets/board_discord.h"

#include <functional>

namespace {

using BoardDiscordTest = LanguageFixture;

// Starts from an empty board, so comparing the whole object also proves that the source adds no
// key besides its own.
QJsonObject shown(const BoardDiscord& source) {
  QJsonObject board;
  source.show(board);
  return board;
}

TEST_F(BoardDiscordTest, ShowsTheLinksLastResultAndKicksItsNextRefresh) {
  const QJsonObject channel{{"title", "Anna"}, {"detail", "Lounge"}, {"missing", ""}};
  const QJsonObject signIn{{"missing", "Bitte im Programm anmelden."}};
  struct Case {
    const char* name;
    std::function<QJsonObject()> snap;
    bool kicks;
    QJsonObject discord;
  };
  const Case cases[] = {
      {"a channel", [&] { return channel; }, true, channel},
      {"the link's own missing text", [] { return QJsonObject{{"missing", "Discord?"}}; }, true,
       QJsonObject{{"missing", "Discord?"}}},
      {"nothing yet", [] { return QJsonObject(); }, true, signIn},
      {"no snap", {}, true, signIn},
      {"no kick", [&] { return channel; }, false, channel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoardDiscord source;
    EXPECT_EQ(shown(source), (QJsonObject{{"discord", signIn}})) << "before the first load";
    int kicks = 0;
    BoardDiscord::Hooks hooks{c.snap, [&kicks] { ++kicks; }};
    // Without a kick hook the load must still take the snapshot: the channel shows while the count
    // stays 0.
    if (!c.kicks) hooks.kick = {};
    source.plug(std::move(hooks));
    source.load();
    EXPECT_EQ(kicks, c.kicks ? 1 : 0);
    EXPECT_EQ(shown(source), (QJsonObject{{"discord", c.discord}}));
  }
}

TEST_F(BoardDiscordTest, ShowsItsKindAndAge) {
  const BoardDiscord source;
  ASSERT_EQ(source.kinds().size(), 1u);
  EXPECT_STREQ(source.kinds()[0], "discord");
  // In seconds of the feed's clock: a load is due past 12, not at exactly 12.
  EXPECT_EQ(source.age(), 12);
}

}  // namespace
