#include "tests/support/spin.h"
#include "tests/support/timer_turns.h"
#include "tests/widgets/feed_fixture.h"

#include <atomic>
#include <semaphore>

namespace {

using BoardFeedTest = FeedFixture;

QJsonObject only(const char* text) { return QJsonObject{{"missing", QString::fromUtf8(text)}}; }

TEST_F(BoardFeedTest, AnEmptyBoardCarriesEveryKeyWithItsMissingText) {
  struct Case {
    const char* language;
    const char* place;
    const char* card;
    const char* folder;
    const char* signIn;
  };
  const Case cases[] = {
      {"de", "Bitte im Programm einen Ort eintragen.", "Noch keine Grafikkarte.",
       "Bitte im Programm einen Ordner wählen.", "Bitte im Programm anmelden."},
      {"en", "Enter a place in the program.", "No graphics card yet.", "Choose a folder in the program.",
       "Sign in from the program."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    store(c.language);
    for (const QJsonObject& b : {board({}), board({"moon", "clock"})}) {
      EXPECT_EQ(b.value("t"), "board");
      EXPECT_EQ(b.value("weather").toObject(), only(c.place));
      EXPECT_EQ(b.value("sun").toObject(), only(c.place));
      EXPECT_EQ(b.value("gpu").toObject(), only(c.card));
      EXPECT_EQ(b.value("discord").toObject(), only(c.signIn));
      EXPECT_EQ(b.value("photoMissing"), QString::fromUtf8(c.folder));
      EXPECT_EQ(b.value("bars").toArray(), QJsonArray({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
      for (const char* list : {"friends", "activity", "games"}) {
        EXPECT_EQ(b.value(list).toArray(), QJsonArray()) << list;
        EXPECT_EQ(b.value(QString::fromLatin1(list) + "Missing"), QString::fromUtf8(c.signIn)) << list;
      }
      EXPECT_FALSE(b.contains("photo"));
      EXPECT_EQ(b.size(), 13);
    }
  }
}

TEST_F(BoardFeedTest, BeforeTheFirstRefreshTheBoardAlreadyHasEveryKey) {
  store("en");
  const QJsonObject b = feed().message();
  EXPECT_EQ(b.size(), 13);
  EXPECT_EQ(b.value("gpu").toObject(), only("No graphics card yet."));
}

// The Discord step is the one whose every run shows: it reads the link's last
// result and kicks the next refresh.
struct Kicks {
  std::shared_ptr<std::atomic<int>> count = std::make_shared<std::atomic<int>>(0);
  BoardFeed::Discord hooks() const {
    return {[] { return QJsonObject{{"title", "Anna"}, {"detail", "Lounge"}, {"missing", ""}}; },
            [count = count] { ++*count; }};
  }
};

TEST_F(BoardFeedTest, ASourceLoadsOnlyWhilePlacedAndOnceItsAgeHasPassed) {
  Kicks kicks;
  feed().plug(kicks.hooks());
  struct Step {
    double advance;
    std::set<QString> kinds;
    int kicks;
  };
  const Step steps[] = {
      {0, {"moon"}, 0},          // switches nothing on
      {0, {"discord"}, 1},       // the first refresh after placing loads
      {11.5, {"discord"}, 1},    //
      {0.5, {"discord"}, 1},     // exactly 12 seconds is not due
      {0.25, {"discord"}, 2},    // past it is
      {100, {"clock"}, 2},       // removed: nothing loads
      {0, {"discord"}, 3},       // placed again, long past its age
  };
  int index = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(index++);
    advance(step.advance);
    const QJsonObject b = board(step.kinds);
    EXPECT_EQ(*kicks.count, step.kicks);
    if (step.kicks) {
      // Removing the widget keeps the last values on the board.
      EXPECT_EQ(b.value("discord").toObject().value("detail"), "Lounge");
    }
  }
}

// A credential the board asked for was unlocked: the sources that read one
// load again at the next note, before their age has passed.
TEST_F(BoardFeedTest, AnUnlockedCredentialLoadsItsSourcesAgain) {
  Kicks kicks;
  feed().plug(kicks.hooks());
  board({"discord"});
  advance(1);
  board({"discord"});
  EXPECT_EQ(*kicks.count, 1);
  feed().unlocked();
  board({"discord"});
  EXPECT_EQ(*kicks.count, 2);
  board({"discord"});
  EXPECT_EQ(*kicks.count, 2);
}

// Each push tick notes the placed kinds; a board that cannot have changed is
// not built again.
TEST_F(BoardFeedTest, ANoteRefreshesOnlyWhenTheBoardCanHaveChanged) {
  auto refreshes = std::make_shared<std::atomic<int>>(0);
  BoardFeed::Testing::duringRefresh(feed(), [refreshes] { ++*refreshes; });
  Kicks kicks;
  struct Step {
    const char* what;
    std::function<void()> before;
    std::set<QString> kinds;
    bool refreshed;
  };
  const Step steps[] = {
      {"the first note", {}, {"clock"}, true},
      {"the same", {}, {"clock"}, false},
      {"time passes: nothing placed has an age", [&] { advance(1000); }, {"clock"}, false},
      {"another language", [&] { store("en"); }, {"clock"}, true},
      {"the same again", {}, {"clock"}, false},
      {"a hook", [&] { feed().plug(kicks.hooks()); }, {"clock"}, true},
      {"another set", {}, {"gpu", "clock"}, true},
      {"not due", [&] { advance(2); }, {"gpu", "clock"}, false},
      {"nor now", [&] { advance(4); }, {"gpu", "clock"}, false},
      {"due by its age", [&] { advance(2.25); }, {"gpu", "clock"}, true},
      {"the live spectrum", {}, {"spectrum"}, true},
      {"every time", {}, {"spectrum"}, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.before) step.before();
    BoardFeed::Testing::settle(feed());
    const int before = *refreshes;
    board(step.kinds);
    EXPECT_EQ(*refreshes - before, step.refreshed ? 1 : 0);
  }
  EXPECT_EQ(feed().message().value("gpu").toObject(), only("No graphics card yet."));
}

TEST_F(BoardFeedTest, NotesThatComeDuringARefreshAreFoldedIntoOne) {
  std::binary_semaphore entered{0}, release{0};
  auto refreshes = std::make_shared<std::atomic<int>>(0);
  BoardFeed::Testing::duringRefresh(feed(), [&, refreshes] {
    if (++*refreshes == 1) {
      entered.release();
      release.acquire();
    }
  });
  Kicks kicks;
  feed().plug(kicks.hooks());
  feed().note({"clock"});
  entered.acquire();
  EXPECT_TRUE(BoardFeed::Testing::busy(feed()));
  // The reader gets the last finished board at once.
  EXPECT_EQ(feed().message().value("t"), "board");
  for (const char* kind : {"weather", "gpu", "discord"}) feed().note({kind});
  release.release();
  BoardFeed::Testing::settle(feed());
  BoardFeed::Testing::settle(feed());
  EXPECT_EQ(*refreshes, 2);
  // The newest set won.
  EXPECT_EQ(*kicks.count, 1);
  EXPECT_FALSE(BoardFeed::Testing::busy(feed()));
}

TEST_F(BoardFeedTest, BarsComeFromTheCaptureAndGoOutOnlyWhileTheSpectrumIsPlaced) {
  auto started = std::make_shared<std::atomic<int>>(0);
  auto stopped = std::make_shared<std::atomic<int>>(0);
  // The stop runs on the feed's queue, where the turns that follow it are counted.
  auto passed = std::make_shared<std::shared_ptr<std::atomic<bool>>>();
  feed().plug(BoardFeed::Bars{[started] { ++*started; },
                              [stopped, passed] {
                                ++*stopped;
                                *passed = afterTurns(3, 0.4);
                              },
                              [] { return std::vector<int>{5, 100, 7}; }});
  auto sent = std::make_shared<std::atomic<int>>(0);
  auto last = std::make_shared<std::mutex>();
  auto levels = std::make_shared<QJsonArray>();
  feed().ensureBars([sent, last, levels](const QJsonObject& message) {
    const std::lock_guard guard(*last);
    *levels = message.value("v").toArray();
    ++*sent;
  });
  const QJsonObject b = board({"spectrum"});
  EXPECT_EQ(b.value("bars").toArray(), QJsonArray({5, 100, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(*started, 1);
  ASSERT_TRUE(spinUntil([&] { return *sent >= 2; }, 30));
  {
    const std::lock_guard guard(*last);
    EXPECT_EQ(levels->size(), 16);
  }
  board({"clock"});
  EXPECT_EQ(*stopped, 1);
  const int before = *sent;
  // Turns longer than the 0.3-second period: a timer left running would send before each.
  ASSERT_TRUE(*passed);
  ASSERT_TRUE(spinUntil([&] { return (*passed)->load(); }, 30));
  BoardFeed::Testing::settle(feed());
  EXPECT_LE(*sent, before + 1);
}

}  // namespace
