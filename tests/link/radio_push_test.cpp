/*
 * Checks what the link sends on its own at each tick: stats, then the board, then media while
 * something plays, and besides these the spectrum levels that another queue hands in. Counted
 * supplies numbered readings; other fixtures put real samplers, a board feed that can be held, or
 * a catcher for the bars sender in their place. `push` must be filled before RadioTest::SetUp(),
 * which builds the radio from it. Ticks go on while a test reads, so most checks wait for at least
 * so many messages and allow for more.
 */
#include "tests/link/radio_fixture.h"

#include "app/radio_wiring.h"
#include "platform/media/players.h"
#include "machine/now_playing_testing.h"
#include "tests/fakes/fake_http_server.h"
#include "tests/fakes/fake_playerctl.h"
#include "tests/widgets/setup_fixture.h"
#include "widgets/board_feed.h"
#include "widgets/board_feed_testing.h"
#include "widgets/widget_setup.h"

#include <QTemporaryDir>

#include <atomic>
#include <mutex>
#include <semaphore>
#include <thread>

namespace {

// Pushes that count themselves; "media" only while `playing`.
struct Counted {
  // Shared with the hooks, which hold their own references: a sampler that still runs never
  // touches a Counted that is gone.
  std::shared_ptr<std::atomic<int>> ticks = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<bool>> playing = std::make_shared<std::atomic<bool>>(false);

  RadioPush hooks(double period) const {
    RadioPush push;
    push.period = period;
    push.stats = [ticks = ticks] {
      // Counts the readings taken, not those delivered. A phone that pairs late therefore starts
      // at a higher number, and a repeated or reordered reading would show.
      return QJsonObject{{QStringLiteral("t"), QStringLiteral("stats")}, {QStringLiteral("n"), ++*ticks}};
    };
    push.media = [playing = playing]() -> std::optional<QJsonObject> {
      if (!*playing) return std::nullopt;
      return QJsonObject{{QStringLiteral("t"), QStringLiteral("media")}};
    };
    return push;
  }
};

std::size_t count(const std::vector<QString>& kinds, const char* kind) {
  return std::count(kinds.begin(), kinds.end(), QString::fromLatin1(kind));
}

class PushTest : public RadioTest {
protected:
  void SetUp() override {
    // Short enough for several ticks to pass while a test waits.
    push = counted.hooks(0.02);
    RadioTest::SetUp();
  }

  // Pairs while the ticks go on: a tick may follow the answer at once.
  void pair(const Central& phone) {
    world->subscribe(phone);
    say(phone, msg({{"t", "pair"}, {"code", code()}, {"name", "Anna"}}));
    ASSERT_TRUE(spinUntil([&] { return count(kinds(phone), "paired") == 1; }));
  }

  void waitForStats(const Central& phone, std::size_t more) {
    // `more` is counted from what the phone has already heard, so the wait is for ticks still to
    // come.
    const std::size_t seen = count(kinds(phone), "stats");
    ASSERT_TRUE(spinUntil([&] { return count(kinds(phone), "stats") >= seen + more; }));
  }

  Counted counted;
};

TEST_F(PushTest, TheFirstTickRunsAsTheLinkIsMadeWithoutAnyPhone) {
  Counted lone;
  MemoryBluetooth quiet;
  auto link = std::make_shared<Radio>(PairStore(), QStringLiteral("Desk"), quiet.factory(), RadioModel{},
                                      RadioDesk{}, lone.hooks(2.0));
  // Not even started: the samplers run all the same.
  ASSERT_TRUE(spinUntil([&] { return *lone.ticks >= 1; }));
  link.reset();
  // Ticks without a phone run the samplers but send nothing.
  EXPECT_TRUE(quiet.notifications().empty());
}

TEST_F(PushTest, EachTickArmsTheNextAndOnlyPairedPhonesHearThem) {
  world->subscribe(b);  // listening, never paired
  // Three ticks with nobody paired: each must have armed the next, and b has had its chance to
  // hear them wrongly.
  ASSERT_TRUE(spinUntil([&] { return *counted.ticks >= 3; }));
  pair(a);
  waitForStats(a, 3);
  settle();
  EXPECT_TRUE(heard(b).empty());
  const auto got = heard(a);
  // The pairing's answer and three stats. ASSERT, as the messages are then read by index.
  ASSERT_GE(got.size(), 4u);
  // Index 0 is this answer and 1 the first stats, so the comparison below starts with 2 against 1.
  EXPECT_EQ(got.front().value("t"), QStringLiteral("paired"));
  // Every tick sends fresh readings.
  for (std::size_t i = 2; i < got.size(); ++i)
    EXPECT_GT(got[i].value("n").toInt(), got[i - 1].value("n").toInt());
}

TEST_F(PushTest, MediaFollowsStatsOnlyWhileSomethingPlays) {
  pair(a);
  pair(b);
  waitForStats(b, 2);
  // Checked on a while the wait was on b: by now ticks have gone out with nothing playing.
  EXPECT_EQ(count(kinds(a), "media"), 0u);
  *counted.playing = true;
  ASSERT_TRUE(spinUntil([&] { return count(kinds(b), "media") >= 2; }));
  *counted.playing = false;
  const auto media = count(kinds(a), "media");
  // Three more ticks give media that wrongly went on the time to show up.
  waitForStats(a, 3);
  settle();
  // At most the tick that was under way when the player stopped.
  EXPECT_LE(count(kinds(a), "media"), media + 1);
  for (const Central& phone : {a, b}) {
    const auto k = kinds(phone);
    ASSERT_FALSE(k.empty());
    EXPECT_EQ(k.front(), QStringLiteral("paired"));
    // From 1, as the pairing's answer comes first and media looks at the message before it.
    for (std::size_t i = 1; i < k.size(); ++i) {
      if (k[i] == QLatin1String("media")) {
        EXPECT_EQ(k[i - 1], QStringLiteral("stats")) << i;
      }
    }
  }
}

TEST_F(PushTest, APhoneStillPairedHearsTicksAsSoonAsItSubscribesAfterAWake) {
  pair(a);
  waitForStats(a, 1);
  radio->wake();
  // The first report came from make(), the second follows the wake.
  waitFor(QStringLiteral("sichtbar"), 2);
  // The phone only subscribes again, with neither hello nor code; the single "paired" below
  // confirms that it did not have to pair a second time.
  world->subscribe(a);
  waitForStats(a, 2);
  EXPECT_EQ(count(kinds(a), "paired"), 1u);
}

// The real samplers on a fixture tree and a stand-in playerctl; the cover
// search goes to a local server that knows nothing.
class RealPushTest : public PushTest {
protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    ASSERT_FALSE(server_.origin().isEmpty());
    Players::useBus(std::nullopt);
    // These settings belong to the process, not to a radio, so they must stand before the first
    // sampler runs.
    NowPlaying::Testing::reset();
    NowPlaying::Testing::setTool(tool_.path());
    NowPlaying::Testing::setServices(server_.origin(), server_.origin(), server_.origin());
    Machine::Places places;
    places.proc = QStringLiteral(ZANTOVEL_MACHINE_FIXTURES "/desktop/proc");
    places.sys = QStringLiteral(ZANTOVEL_MACHINE_FIXTURES "/desktop/sys");
    places.home = home_.path();
    places.nvidiaSmi = {};
    places.echo = nullptr;
    // Nothing exists at this path in the fresh directory, so no ping can answer and the stats must
    // come without "netMs".
    places.ping = home_.filePath(QStringLiteral("no-ping"));
    places.pingTarget = QStringLiteral("127.0.0.1");
    places.self = 999999;
    push = RadioWiring::sampling(places);
    push.period = 0.05;
    // PushTest::SetUp() would overwrite the samplers just put into `push`, so it is passed over.
    RadioTest::SetUp();  // not the counted pushes
  }
  void TearDown() override {
    // The radio goes first so that its ticks start no further cover search; one still running is
    // then waited for, as it uses the server that is destroyed with this fixture.
    RadioTest::TearDown();
    EXPECT_TRUE(spinUntil([] { return !NowPlaying::Testing::coverPending(); }, 60));
    Players::useBus(QString());
  }

  QTemporaryDir home_;
  FakePlayerctl tool_;
  FakeHttpServer server_{[](const FakeHttpServer::Request&) { return FakeHttpServer::Reply{404, {}, false}; }};
};

TEST_F(RealPushTest, APairedPhoneHearsTheMachineAndThePlayer) {
  pair(a);
  ASSERT_TRUE(spinUntil([&] { return count(kinds(a), "stats") >= 2; }));
  EXPECT_EQ(count(kinds(a), "media"), 0u);

  const auto got = heard(a);
  // Searched from the end, so this is the newest reading and at least the second.
  const auto stats = std::find_if(got.rbegin(), got.rend(), [](const QJsonObject& m) { return m.value("t") == "stats"; });
  for (const char* key : {"cpu", "mem", "disk", "procs", "netDn", "netUp"}) EXPECT_TRUE(stats->contains(key)) << key;
  // 16709722112, a whole number far below 2^53, so a double holds it exactly and it can be
  // compared with ==.
  EXPECT_EQ(stats->value("memT").toDouble(), 16318088.0 * 1024);
  EXPECT_FALSE(stats->contains("netMs"));  // no ping answered
  EXPECT_FALSE(stats->value("procs").toArray().isEmpty());

  tool_.print({QStringLiteral("Playing"), QStringLiteral("spotify"), 30'250'000, 200'000'000, QStringLiteral("Song"),
               QStringLiteral("Band"), {}, {}});
  ASSERT_TRUE(spinUntil([&] { return count(kinds(a), "media") >= 1; }));
  const auto now = heard(a);
  const auto media = std::find_if(now.begin(), now.end(), [](const QJsonObject& m) { return m.value("t") == "media"; });
  EXPECT_EQ(media->value("title"), QStringLiteral("Song"));
  EXPECT_EQ(media->value("artist"), QStringLiteral("Band"));
  // A message before it is sure to exist, since the pairing's answer comes first. Media must
  // directly follow the stats of its tick.
  EXPECT_EQ(std::prev(media)->value("t"), QStringLiteral("stats"));
}

// A feed whose refresh the test can hold, as a slow web service would.
class BoardPushTest : public RadioTest {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    setup_ = std::make_unique<WidgetSetup>(dir_.filePath("sources.json"), std::make_shared<MemoryCredentials>());
    BoardFeed::Places places;
    places.setup = setup_.get();
    // All on this computer, so no test asks a real web service.
    places.geocoding = places.forecast = places.steam = QStringLiteral("http://127.0.0.1:9");
    places.nvidiaSmi = {};
    // Does not exist. Together with the empty nvidiaSmi it leaves no graphics card to be found,
    // which the board then reports as missing.
    places.lspci = dir_.filePath("none");
    feed = std::make_unique<BoardFeed>(places);
    // Runs inside a refresh. While `holding` is set it signals `entered` and then blocks until the
    // test releases it, so the test knows that the refresh is under way and decides how long it
    // lasts.
    BoardFeed::Testing::duringRefresh(*feed, [this] {
      if (holding) {
        entered.release();
        release.acquire();
      }
    });
    push = counted.hooks(0.02);
    push.placed = [] { return std::set<QString>{QStringLiteral("weather"), QStringLiteral("gpu")}; };
    push.note = [this](std::set<QString> kinds) { feed->note(std::move(kinds)); };
    push.board = [this] { return feed->message(); };
    RadioTest::SetUp();
  }
  void TearDown() override {
    // Cleared before the release, so that a refresh starting now is not held. The release frees
    // one that a test ending early has left waiting.
    holding = false;
    release.release();
    RadioTest::TearDown();
    // After the radio, whose hooks call the feed, and before the members go: the feed points to
    // setup_, which is declared later and would be destroyed first.
    feed.reset();
  }

  // Pairs while the ticks go on; the token of the answer.
  QString pairWithToken(const Central& phone) {
    world->subscribe(phone);
    say(phone, msg({{"t", "pair"}, {"code", code()}, {"name", "Anna"}}));
    EXPECT_TRUE(spinUntil([&] { return count(kinds(phone), "paired") == 1; }));
    // All messages are searched, as ticks may already have followed the answer.
    for (const QJsonObject& m : heard(phone))
      if (m.value("t") == "paired") return m.value("token").toString();
    return {};
  }

  Counted counted;
  std::unique_ptr<BoardFeed> feed;
  std::atomic<bool> holding{false};
  std::binary_semaphore entered{0}, release{0};

private:
  QTemporaryDir dir_;
  std::unique_ptr<WidgetSetup> setup_;
};

TEST_F(BoardPushTest, EveryTickSendsTheBoardBetweenStatsAndMedia) {
  *counted.playing = true;
  pairWithToken(a);
  ASSERT_TRUE(spinUntil([&] { return count(kinds(a), "board") >= 3; }));
  const auto k = kinds(a);
  // At index 0 stands the pairing's answer, so a board always has a message before it.
  for (std::size_t i = 0; i < k.size(); ++i) {
    if (k[i] != QLatin1String("board")) continue;
    EXPECT_EQ(k[i - 1], QStringLiteral("stats")) << i;
    // The newest board may be the last message so far, with the media of its tick still to come.
    if (i + 1 < k.size()) {
      EXPECT_EQ(k[i + 1], QStringLiteral("media")) << i;
    }
  }
  for (const QJsonObject& m : heard(a)) {
    if (m.value("t") == "board") {
      EXPECT_EQ(m.value("gpu").toObject().value("missing"), QStringLiteral("Noch keine Grafikkarte."));
    }
  }
}

TEST_F(BoardPushTest, ARefreshThatTakesLongHoldsUpNeitherTheTicksNorThePhone) {
  const QString token = pairWithToken(a);
  ASSERT_FALSE(token.isEmpty());
  ASSERT_TRUE(spinUntil([&] { return count(kinds(a), "board") >= 1; }));
  holding = true;
  // Returns only once a refresh is inside the hook, so every board counted from here on was sent
  // while it was held.
  entered.acquire();
  ASSERT_TRUE(BoardFeed::Testing::busy(*feed));
  const std::size_t boards = count(kinds(a), "board");
  ASSERT_TRUE(spinUntil([&] { return count(kinds(a), "board") >= boards + 3; }));
  // Still the same held refresh: the three boards did not wait for it to end.
  EXPECT_TRUE(BoardFeed::Testing::busy(*feed));

  world->subscribe(b);
  // The token was given to a; b uses it from another connection and must be let in while the
  // refresh is held.
  say(b, msg({{"t", "hello"}, {"token", token}, {"phone", "p"}, {"name", "Ben"}}));
  ASSERT_TRUE(spinUntil([&] { return count(kinds(b), "ready") == 1; }));
  EXPECT_TRUE(BoardFeed::Testing::busy(*feed));

  QJsonObject last;
  for (const QJsonObject& m : heard(a))
    if (m.value("t") == "board") last = m;
  EXPECT_EQ(last.size(), 13);
  // First the flag, then the release; the other way round the next refresh could be caught again.
  holding = false;
  release.release();
}

// The spectrum senders the link hands the board, one per tick.
struct Senders {
  std::mutex lock;
  RadioPush::BarsSender last;
  int handed = 0;

  RadioPush::BarsSender get() {
    std::lock_guard guard(lock);
    return last;
  }
};

class BarsTest : public PushTest {
protected:
  void SetUp() override {
    // The same counted pushes with the bars hook added. RadioTest::SetUp() is called directly
    // below, because PushTest's would replace `push` and lose the hook.
    push = counted.hooks(0.02);
    // Captures the shared pointer, so the record outlives the fixture's own reference if the link
    // still holds the hook.
    push.bars = [senders = senders](RadioPush::BarsSender send) {
      std::lock_guard guard(senders->lock);
      senders->last = std::move(send);
      ++senders->handed;
    };
    RadioTest::SetUp();
  }

  std::shared_ptr<Senders> senders = std::make_shared<Senders>();
};

TEST_F(BarsTest, LevelsFromAnotherQueueReachPairedPhonesOnlyAndNothingOnceTheLinkIsGone) {
  world->subscribe(b);  // listening, never paired
  pair(a);
  // Handed over once: the board keeps it for the run.
  const int ticks = *counted.ticks;
  // Three further ticks, so that a sender handed over at each of them would raise `handed` above
  // 1.
  ASSERT_TRUE(spinUntil([&] { return *counted.ticks >= ticks + 3; }));
  {
    std::lock_guard guard(senders->lock);
    EXPECT_EQ(senders->handed, 1);
  }
  // A copy kept by the test, just as the board keeps it, beyond the life of the radio.
  const RadioPush::BarsSender send = senders->get();
  const QJsonObject bars{{"t", "bars"}, {"v", QJsonArray{0, 100, 79, 40, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}}};
  // A queue of its own, so that the sender is called from outside the link's queue.
  SerialQueue board(QStringLiteral("board"));
  board.sync([&] {
    for (int i = 0; i < 3; ++i) send(bars);
  });
  // Exactly three: equal levels sent in a row are neither merged nor dropped.
  ASSERT_TRUE(spinUntil([&] { return count(kinds(a), "bars") == 3; }));
  for (const QJsonObject& message : heard(a))
    if (message.value("t") == QStringLiteral("bars")) {
      EXPECT_EQ(message, bars);
    }
  // Lets the link finish what it has queued before the test concludes that b heard nothing.
  settle();
  EXPECT_EQ(count(kinds(b), "bars"), 0u);

  // The board keeps the sender for the rest of the run.
  radio.reset();
  // The radio is gone but its sender is not. Calls from the queue and from a plain thread must
  // simply return; there is no answer to check, so getting to the end is the test.
  board.sync([&] { send(bars); });
  std::thread other([&] { send(bars); });
  other.join();
}

}  // namespace
