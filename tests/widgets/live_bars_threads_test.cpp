/*
 * Checks when LiveBars opens, replaces and drops its taps, using fakes that count openings, live
 * taps and destroyed ones. With gated set, an opening waits until the test releases the gate, so
 * start() and stop() can be placed in the middle of one. Openings run beside the test's thread, so
 * their results are polled for.
 */
#include "widgets/live_bars.h"

#include "tests/fakes/fake_audio_tap.h"
#include "tests/support/spin.h"

#include <gtest/gtest.h>

namespace {

TEST(LiveBarsThreads, StartsOpenOnceAndStopEndsTheCapture) {
  FakeAudioTaps taps;
  LiveBars bars(taps.opener());
  for (int i = 0; i < 5; ++i) bars.start();
  ASSERT_TRUE(spinUntil([&] { return taps.liveCount() == 1; }));
  bars.start();
  taps.feed();
  EXPECT_EQ(bars.bars()[7], 100);
  EXPECT_EQ(taps.openedCount(), 1);
  bars.stop();
  // Checked without waiting: the tap must be gone by the time stop() returns.
  EXPECT_EQ(taps.liveCount(), 0u);
  bars.start();
  ASSERT_TRUE(spinUntil([&] { return taps.liveCount() == 1; }));
  EXPECT_EQ(taps.openedCount(), 2);
}

TEST(LiveBarsThreads, AFailingOrStallingOpenerIdlesAndTheNextStartRetries) {
  FakeAudioTaps taps;
  taps.gated = true;
  taps.fail = true;
  LiveBars bars(taps.opener());
  bars.start();
  ASSERT_TRUE(spinUntil([&] { return taps.openedCount() == 1; }));
  bars.start();
  bars.start();
  taps.gate.release();
  // The stalled opening held the others off; once it failed, one more runs.
  ASSERT_TRUE(spinUntil([&] {
    // Repeated because a start that comes before the failed opening is fully over does nothing.
    // The gate holds the second opening, so the count stays at 2.
    bars.start();
    return taps.openedCount() == 2;
  }));
  taps.fail = false;
  taps.gate.release();
  ASSERT_TRUE(spinUntil([&] { return taps.liveCount() == 1; }));
  EXPECT_EQ(taps.openedCount(), 2);
}

TEST(LiveBarsThreads, AnEndedTapIsReplacedAndAnOpeningThatLostTheRaceStopsItsOwn) {
  FakeAudioTaps taps;
  LiveBars bars(taps.opener());
  bars.start();
  ASSERT_TRUE(spinUntil([&] { return taps.liveCount() == 1; }));
  {
    std::lock_guard guard(taps.lock);
    (*taps.live.begin())->ended_ = true;
  }
  bars.start();
  ASSERT_TRUE(spinUntil([&] { return taps.openedCount() == 2 && taps.liveCount() == 1; }));
  EXPECT_EQ(taps.destroyedCount(), 1);

  bars.stop();
  taps.gated = true;
  bars.start();  // stalls
  ASSERT_TRUE(spinUntil([&] { return taps.openedCount() == 3; }));
  // Has to return while the opening still stalls, as the gate opens only further down.
  bars.stop();
  bars.start();  // stalls too; whichever ends first wins
  ASSERT_TRUE(spinUntil([&] { return taps.openedCount() == 4; }));
  taps.gate.release();
  ASSERT_TRUE(spinUntil([&] { return taps.liveCount() == 1; }));
  taps.gate.release();
  // Of four taps opened, three are destroyed: the ended one, the one stopped before the gate was
  // set, and the loser of the two stalled openings. One stays live.
  ASSERT_TRUE(spinUntil([&] { return taps.destroyedCount() == 3 && taps.liveCount() == 1; }));
}

}  // namespace
