/*
 * Checks the friends, activity and games parts of the board against a fake Steam service. A load
 * turns what the user typed into an id, asks for the friend list, then for the friends' states in
 * batches, and for the game library. Activity comes from comparing the friends of one load with
 * those of the load before, so many tests change the fake between two calls of load(). A failure
 * at one stage must leave the other parts as the tests spell out, and a failed friend list ends
 * the load before the library.
 */
#include "tests/fakes/fake_steam_api.h"
#include "tests/widgets/feed_fixture.h"

namespace {

// The '&', '=' and '+' would break a query if the key were put in unescaped, so each request that
// carries it tests the escaping too.
const QString kKey = QStringLiteral("K3Y&=+");
const QString kMe = QStringLiteral("76561197960287930");

class SteamTest : public FeedFixture {
protected:
  void SetUp() override {
    FeedFixture::SetUp();
    changes = [this](BoardFeed::Places& p) { p.steam = api.origin(); };
    api.setKey(kKey);
    setup->write("steamKey", kKey);
    setup->write("steamId", kMe);
  }
  QJsonObject load() {
    // Enough time for another load to be due, which the tests that compare two loads depend on.
    advance(46);
    return board({"steam-activity"});
  }
  static QStringList strings(const QJsonValue& v) {
    QStringList out;
    // A value that is no array gives an empty list, so a check for an empty list also passes when
    // the member is absent.
    for (const QJsonValue& s : v.toArray()) out << s.toString();
    return out;
  }
  QStringList friendsOf(const QJsonObject& b) const { return strings(b.value("friends")); }
  // The fake keeps its record over the whole test, so callers compare counts from before and after
  // a load or look at the last entry.
  std::vector<QUrlQuery> calls(const char* path) const {
    std::vector<QUrlQuery> out;
    for (const auto& [p, q] : api.calls())
      if (p == QLatin1String(path)) out.push_back(q);
    return out;
  }
  // `online` friends playing nothing and `offline` ones, numbered from `first`.
  QStringList people(int first, int count, int state) {
    QStringList ids;
    for (int i = first; i < first + count; ++i) {
      // A state of 0 is offline and 1 is online. The number is added to a 17-digit base, which
      // needs a 64-bit literal. This makes the players known to the fake, but they become friends
      // only when the caller passes the ids to setFriends().
      const QString id = QString::number(76561198000000000LL + i);
      api.setPlayer(id, {QStringLiteral("F%1").arg(i), state, {}});
      ids << id;
    }
    return ids;
  }

  FakeSteamApi api;
};

TEST_F(SteamTest, WhatTheUserTypedResolvesToAnId) {
  api.setVanity("somename", "76561197960000001");
  api.setVanity("1234567890", "76561197960000002");
  api.setVanity("A&B=C", "76561197960000003");
  struct Case {
    const char* typed;
    const char* id;
    const char* vanity;  // the name asked for, or none
  };
  // An id is taken from a profile link or used as typed, without a request. The ten digits of
  // "1234567890" are too few for an id, so they are looked up as a name, like the last part of an
  // /id/ link. Other text is looked up whole once its outer blanks are gone.
  const Case cases[] = {
      {"https://steamcommunity.com/profiles/76561197960287930/", "76561197960287930", nullptr},
      {"76561197960287931", "76561197960287931", nullptr},
      {"1234567890", "76561197960000002", "1234567890"},
      {"https://steamcommunity.com/id/somename/", "76561197960000001", "somename"},
      {" A&B=C \n", "76561197960000003", "A&B=C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    setup->write("steamId", QString::fromUtf8(c.typed));
    const std::size_t before = calls("/ISteamUser/ResolveVanityURL/v0001/").size();
    load();
    const auto vanity = calls("/ISteamUser/ResolveVanityURL/v0001/");
    if (c.vanity) {
      ASSERT_EQ(vanity.size(), before + 1);
      EXPECT_EQ(vanity.back().queryItemValue("vanityurl", QUrl::FullyDecoded), QString::fromUtf8(c.vanity));
      EXPECT_EQ(vanity.back().queryItemValue("key", QUrl::FullyDecoded), kKey);
    } else {
      EXPECT_EQ(vanity.size(), before);
    }
    // Written back, so later runs skip the resolution.
    EXPECT_EQ(setup->read("steamId"), QString::fromUtf8(c.id));
    EXPECT_EQ(calls("/ISteamUser/GetFriendList/v0001/").back().queryItemValue("steamid"), QString::fromUtf8(c.id));
  }
}

TEST_F(SteamTest, AnIdFromAnAnswerCannotAddParameters) {
  // The fake resolves the name to text that would add two parameters if it were pasted into the
  // next query as it is.
  api.setVanity("evil", "1&key=other&steamid=2");
  setup->write("steamId", "evil");
  load();
  const auto list = calls("/ISteamUser/GetFriendList/v0001/");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].queryItemValue("steamid", QUrl::FullyDecoded), "1&key=other&steamid=2");
  // A second "key" here would mean that the id had broken out of its own value.
  EXPECT_EQ(list[0].allQueryItemValues("key").size(), 1);
}

TEST_F(SteamTest, FriendsAreAskedForEightyAtATime) {
  const QStringList ids = people(0, 100, 1);
  api.setFriends(ids);
  load();
  const auto batches = calls("/ISteamUser/GetPlayerSummaries/v0002/");
  // A hundred friends make one batch of 80 and one of 20, in the order of the friend list.
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0].queryItemValue("steamids", QUrl::FullyDecoded), ids.mid(0, 80).join(","));
  EXPECT_EQ(batches[1].queryItemValue("steamids", QUrl::FullyDecoded), ids.mid(80).join(","));
  // The comma is sent as it is.
  EXPECT_TRUE(batches[1].query(QUrl::FullyEncoded).contains(ids[80] + "," + ids[81]));
}

TEST_F(SteamTest, OfflineFriendsOnlyFillTheListUpToEight) {
  struct Case {
    const char* name;
    int offlineFirst;
    int online;
    qsizetype lines;
    qsizetype offlineLines;
  };
  // The list ends at 16 lines, and an offline friend gets a line only while there are fewer than
  // 8. In the last case 3 offline friends come first, so 13 of the 20 online ones still fit.
  const Case cases[] = {{"20 offline", 20, 0, 8, 8}, {"20 online", 0, 20, 16, 0}, {"3 offline then 20 online", 3, 20, 16, 3}};
  int base = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList ids = people(base, c.offlineFirst, 0);
    ids += people(base + 100, c.online, 1);
    // Fresh numbers for the next case, so its friends are none that the feed has met before.
    base += 1000;
    api.setFriends(ids);
    const QStringList lines = friendsOf(load());
    EXPECT_EQ(lines.size(), c.lines);
    EXPECT_EQ(lines.filter("ist offline").size(), c.offlineLines);
    if (c.online) {
      // In the last case base is 3000 by now and 13 lines are online, so the last name is 3000 -
      // 1000 + 100 + 13 - 1, or F2112.
      EXPECT_EQ(lines.last(), QStringLiteral("F%1 · ist online").arg(base - 1000 + 100 + c.lines - c.offlineLines - 1));
    }
  }
}

TEST_F(SteamTest, ActivityFollowsWhatFriendsDo) {
  const QString a = "76561198000000001", b = "76561198000000002";
  api.setFriends({a, b});
  api.setPlayer(a, {"A", 0, {}});
  api.setPlayer(b, {"B", 1, "X"});
  // The first load has nothing to compare with, so B's game is no news yet.
  EXPECT_TRUE(strings(load().value("activity")).isEmpty());
  api.setPlayer(a, {"A", 1, {}});
  EXPECT_EQ(strings(load().value("activity")), QStringList({"A ist online"}));
  api.setPlayer(b, {"B", 1, "Y"});
  EXPECT_EQ(strings(load().value("activity")), QStringList({"spielt B · Y", "A ist online"}));
  api.setPlayer(b, {"B", 1, {}});
  const QJsonObject b3 = load();
  // B only stopped playing. That changes the friend's line below but adds no activity.
  EXPECT_EQ(strings(b3.value("activity")).size(), 2);
  EXPECT_EQ(b3.value("activityMissing"), "");
  EXPECT_EQ(friendsOf(b3), QStringList({"A · ist online", "B · ist online"}));
  store("en");
  api.setPlayer(a, {"A", 0, {}});
  EXPECT_EQ(strings(load().value("activity")).first(), "A is offline");
  // Capped at 12 lines, newest first.
  for (int i = 0; i < 12; ++i) {
    api.setPlayer(a, {"A", i % 2, {}});
    load();
  }
  EXPECT_EQ(strings(load().value("activity")).size(), 12);
}

TEST_F(SteamTest, TheLibraryListsTheMostPlayedGames) {
  // Playing time is in minutes and shown in whole hours, cut and not rounded: 59 gives 0 and 239
  // gives 3. A name that is missing or no text becomes "Spiel".
  api.setGames(QJsonArray{QJsonObject{{"name", "Short"}, {"playtime_forever", 59}},
                          QJsonObject{{"name", "Middle"}, {"playtime_forever", 600}},
                          QJsonObject{{"playtime_forever", 180}},
                          QJsonObject{{"name", "Long"}, {"playtime_forever", 6000}},
                          QJsonObject{{"name", "Huge"}, {"playtime_forever", 1e300}},
                          QJsonObject{{"name", "Text"}, {"playtime_forever", "999"}},
                          QJsonObject{{"name", "Minus"}, {"playtime_forever", -120}},
                          QJsonObject{{"name", 7}, {"playtime_forever", 239}},
                          QJsonObject{{"name", "Ninth"}, {"playtime_forever", 0}}});
  const QStringList games = strings(load().value("games"));
  // The order is by minutes, so the entry with 239 comes before the one with 180 although both
  // read 3. The number too large to use and the text count as 0 and keep their order from the
  // answer. Eight games fit, which leaves out the one with -120.
  EXPECT_EQ(games, QStringList({"Long · 100 Stunden", "Middle · 10 Stunden", "Spiel · 3 Stunden", "Spiel · 3 Stunden",
                                "Short · 0 Stunden", "Huge · 0 Stunden", "Text · 0 Stunden", "Ninth · 0 Stunden"}));
}

TEST_F(SteamTest, FailuresChangeWhatTheirPartSays) {
  const QString f = "76561198000000001";
  api.setFriends({f});
  api.setPlayer(f, {"F", 1, "Game"});
  api.setGames(QJsonArray{QJsonObject{{"name", "G"}, {"playtime_forever", 120}}});
  QJsonObject b = load();
  ASSERT_EQ(friendsOf(b), QStringList({"F · Game"}));
  const QJsonValue games = b.value("games");

  // An error page for the library keeps the games.
  api.breakPath("/IPlayerService/GetOwnedGames/v0001/");
  // The friend changes game as well, to show that the friends are updated while the library fails.
  api.setPlayer(f, {"F", 1, "Other"});
  b = load();
  EXPECT_EQ(friendsOf(b), QStringList({"F · Other"}));
  EXPECT_EQ(b.value("games"), games);
  api.breakPath("/IPlayerService/GetOwnedGames/v0001/", false);

  // A failed friend list changes nothing, and the library is not asked.
  api.breakPath("/ISteamUser/GetFriendList/v0001/");
  const std::size_t libraryCalls = calls("/IPlayerService/GetOwnedGames/v0001/").size();
  api.setPlayer(f, {"F", 1, "Third"});
  b = load();
  // Still the game from the last good load, not the "Third" set just now.
  EXPECT_EQ(friendsOf(b), QStringList({"F · Other"}));
  EXPECT_EQ(calls("/IPlayerService/GetOwnedGames/v0001/").size(), libraryCalls);
  api.breakPath("/ISteamUser/GetFriendList/v0001/", false);

  // A failed batch: its friends drop out and leave no activity behind.
  api.breakPath("/ISteamUser/GetPlayerSummaries/v0002/");
  b = load();
  EXPECT_TRUE(friendsOf(b).isEmpty());
  EXPECT_EQ(b.value("friendsMissing"), "Bitte im Programm anmelden.");
  api.breakPath("/ISteamUser/GetPlayerSummaries/v0002/", false);
  // Taken after the failed batch. In the next load the friend is back with a game other than the
  // one last seen, and still no line may appear: someone absent from the load before counts as
  // new, not as changed.
  const QJsonValue activity = b.value("activity");
  b = load();
  EXPECT_EQ(b.value("activity"), activity);

  // Without a key, or with an id that does not resolve, friends and games empty.
  setup->write("steamId", "nobody");
  b = load();
  EXPECT_TRUE(friendsOf(b).isEmpty());
  EXPECT_TRUE(strings(b.value("games")).isEmpty());
  EXPECT_EQ(b.value("activity"), activity);
  EXPECT_EQ(b.value("gamesMissing"), "Bitte im Programm anmelden.");
}

TEST_F(SteamTest, OddPlayerMembersFallBackQuietly) {
  api.setFriends({"1"});
  // These players are the answer whatever ids are asked for. A state that is missing, text or out
  // of range counts as 0, offline, while 2.7 is cut to 2 and reads as online. A game that is no
  // text is ignored, and a missing name leaves the line starting with its separator.
  api.setRawPlayers(QJsonArray{QJsonObject{{"personaname", "NoState"}},
                               QJsonObject{{"personaname", "Big"}, {"personastate", 1e300}, {"steamid", "9"}},
                               QJsonObject{{"personaname", "Str"}, {"personastate", "1"}, {"gameextrainfo", 5}},
                               QJsonObject{{"personastate", 2.7}}});
  EXPECT_EQ(friendsOf(load()), QStringList({"NoState · ist offline", "Big · ist offline", "Str · ist offline",
                                            " · ist online"}));
}

// Names and titles from the answers are cut to 200 characters each.
TEST_F(SteamTest, NamesAndTitlesAreCutShort) {
  const QString id = QString::number(76561198000000001LL);
  api.setPlayer(id, {QString(5000, QLatin1Char('N')), 1, QString(5000, QLatin1Char('G'))});
  api.setFriends({id});
  api.setGames(QJsonArray{QJsonObject{{"name", QString(5000, QLatin1Char('L'))}, {"playtime_forever", 60}}});
  const QJsonObject b = load();
  // Name and title are cut separately, so the line is 403 characters long with its separator.
  EXPECT_EQ(friendsOf(b), QStringList{QString(200, QLatin1Char('N')) + " · " + QString(200, QLatin1Char('G'))});
  // Sixty minutes are one hour, and the word stays "Stunden" for a single one.
  EXPECT_EQ(strings(b.value("games")), QStringList{QString(200, QLatin1Char('L')) + " · 1 Stunden"});
}

}  // namespace
