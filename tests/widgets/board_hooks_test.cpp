#include "widgets/board_hooks.h"

#include "tests/fakes/fake_audio_tap.h"
#include "tests/language/language_fixture.h"
#include "tests/support/spin.h"
#include "tests/support/timer_turns.h"
#include "tests/widgets/discord_fixture.h"
#include "widgets/board_feed.h"
#include "widgets/board_feed_testing.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using namespace DiscordFixture;

QJsonArray row(int band, int value) {
  QJsonArray levels;
  for (int i = 0; i < 16; ++i) levels.append(i == band ? value : 0);
  return levels;
}

// What the feed's "bars" sender received.
struct Sent {
  std::mutex lock;
  std::vector<QJsonObject> messages;

  std::size_t count() {
    std::lock_guard guard(lock);
    return messages.size();
  }
  QJsonObject last() {
    std::lock_guard guard(lock);
    return messages.back();
  }
};

using BoardHooksTest = LanguageFixture;

TEST_F(BoardHooksTest, TheFeedRunsTheCaptureAndShowsTheDiscordChannel) {
  FakeDiscordRpc rpc(script({}));
  ASSERT_NE(rpc.port(), 0);
  Memory memory;
  memory.values = {{"discordId", "4711"}, {"discordSecret", "s3cret"}, {"discordToken", "old"}};
  DiscordLink::Limits limits;
  limits.ports = {rpc.port()};
  DiscordLink discord(memory.settings(), limits);
  FakeAudioTaps taps;
  LiveBars bars(taps.opener());
  std::atomic<double> clock = 1000;
  BoardFeed::Places places;
  places.steady = [&clock] { return clock.load(); };
  BoardFeed feed(places);
  BoardHooks::plug(feed, bars, discord);
  auto sent = std::make_shared<Sent>();
  feed.ensureBars([sent](const QJsonObject& message) {
    std::lock_guard guard(sent->lock);
    sent->messages.push_back(message);
  });

  const std::set<QString> placed = {"spectrum", "discord"};
  feed.note(placed);
  ASSERT_TRUE(spinUntil([&] { return taps.liveCount() == 1; }));
  taps.feed(14, 1);
  feed.note(placed);
  BoardFeed::Testing::settle(feed);
  EXPECT_EQ(taps.openedCount(), 1);
  EXPECT_EQ(feed.message()["bars"].toArray(), row(7, 100));
  ASSERT_TRUE(spinUntil([&] { return sent->count() > 0 && sent->last()["v"].toArray() == row(7, 100); }));
  EXPECT_EQ(sent->last()["t"], "bars");

  // The first Discord step found nothing yet and kicked a refresh; the next
  // step, one Discord age later, shows its result.
  discord.queue().sync([] {});
  clock = clock + 13;
  feed.note(placed);
  BoardFeed::Testing::settle(feed);
  EXPECT_EQ(feed.message()["discord"].toObject(), (QJsonObject{{"title", "ada"}, {"detail", "Lobby"}, {"missing", ""}}));

  // Without the widget the capture stops and no "bars" goes out: turns
  // longer than the 0.3-second period, counted on the feed's queue from the
  // refresh that stops it, would each come after a send of a timer left running.
  std::shared_ptr<std::atomic<bool>> passed;
  BoardFeed::Testing::duringRefresh(feed, [&passed] { passed = afterTurns(3, 0.4); });
  feed.note({"discord"});
  BoardFeed::Testing::settle(feed);
  BoardFeed::Testing::duringRefresh(feed, {});
  EXPECT_EQ(taps.liveCount(), 0u);
  const std::size_t before = sent->count();
  ASSERT_TRUE(passed);
  ASSERT_TRUE(spinUntil([&] { return passed->load(); }, 30));
  BoardFeed::Testing::settle(feed);
  EXPECT_EQ(sent->count(), before);
  // The last levels stay in "board".
  EXPECT_EQ(feed.message()["bars"].toArray(), row(7, 100));
}

}  // namespace
