#include "widgets/live_bars.h"

#include "tests/support/spin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <numbers>
#include <semaphore>
#include <set>
#include <vector>

namespace {

// The taps the opener made; the test feeds the live ones under the lock that
// their destructor takes, so nothing reaches a tap's owner after it is gone.
struct Taps {
  std::mutex lock;
  std::set<class FakeTap*> live;
  int opened = 0;
  int destroyed = 0;
};

class FakeTap final : public AudioTap {
public:
  FakeTap(Taps& taps, Samples samples) : taps_(taps), samples_(std::move(samples)) {
    std::lock_guard guard(taps_.lock);
    taps_.live.insert(this);
  }
  ~FakeTap() override {
    std::lock_guard guard(taps_.lock);
    taps_.live.erase(this);
    ++taps_.destroyed;
  }
  bool ended() const override { return ended_; }

  Taps& taps_;
  const Samples samples_;
  std::atomic<bool> ended_ = false;
};

std::vector<float> loudSine() {
  std::vector<float> x(1024);
  for (std::size_t n = 0; n < x.size(); ++n) x[n] = static_cast<float>(std::sin(2 * std::numbers::pi * 14 * n / 1024));
  return x;
}

void feed(Taps& taps) {
  const std::vector<float> sine = loudSine();
  std::lock_guard guard(taps.lock);
  for (FakeTap* tap : taps.live) tap->samples_(sine.data(), sine.size());
}

struct Fixture {
  Taps taps;
  // Each opening waits for one release when `gate` is set, and fails when told.
  std::counting_semaphore<16> gate{0};
  bool gated = false;
  std::atomic<bool> fail = false;

  LiveBars::Opener opener() {
    return [this](AudioTap::Samples samples) -> std::unique_ptr<AudioTap> {
      {
        std::lock_guard guard(taps.lock);
        ++taps.opened;
      }
      if (gated) gate.acquire();
      if (fail) return nullptr;
      return std::make_unique<FakeTap>(taps, std::move(samples));
    };
  }
  int opened() {
    std::lock_guard guard(taps.lock);
    return taps.opened;
  }
  std::size_t live() {
    std::lock_guard guard(taps.lock);
    return taps.live.size();
  }
};

TEST(LiveBarsThreads, StartsOpenOnceAndStopEndsTheCapture) {
  Fixture f;
  LiveBars bars(f.opener());
  for (int i = 0; i < 5; ++i) bars.start();
  ASSERT_TRUE(spinUntil([&] { return f.live() == 1; }));
  bars.start();
  feed(f.taps);
  EXPECT_EQ(bars.bars()[7], 100);
  EXPECT_EQ(f.opened(), 1);
  bars.stop();
  EXPECT_EQ(f.live(), 0u);
  bars.start();
  ASSERT_TRUE(spinUntil([&] { return f.live() == 1; }));
  EXPECT_EQ(f.opened(), 2);
}

TEST(LiveBarsThreads, AFailingOrStallingOpenerIdlesAndTheNextStartRetries) {
  Fixture f;
  f.gated = true;
  f.fail = true;
  LiveBars bars(f.opener());
  bars.start();
  ASSERT_TRUE(spinUntil([&] { return f.opened() == 1; }));
  bars.start();
  bars.start();
  f.gate.release();
  // The stalled opening held the others off; once it failed, one more runs.
  ASSERT_TRUE(spinUntil([&] {
    bars.start();
    return f.opened() == 2;
  }));
  f.fail = false;
  f.gate.release();
  ASSERT_TRUE(spinUntil([&] { return f.live() == 1; }));
  EXPECT_EQ(f.opened(), 2);
}

TEST(LiveBarsThreads, AnEndedTapIsReplacedAndAnOpeningThatLostTheRaceStopsItsOwn) {
  Fixture f;
  LiveBars bars(f.opener());
  bars.start();
  ASSERT_TRUE(spinUntil([&] { return f.live() == 1; }));
  {
    std::lock_guard guard(f.taps.lock);
    (*f.taps.live.begin())->ended_ = true;
  }
  bars.start();
  ASSERT_TRUE(spinUntil([&] { return f.opened() == 2 && f.live() == 1; }));
  EXPECT_EQ(f.taps.destroyed, 1);

  bars.stop();
  f.gated = true;
  bars.start();  // stalls
  ASSERT_TRUE(spinUntil([&] { return f.opened() == 3; }));
  bars.stop();
  bars.start();  // stalls too, then wins
  ASSERT_TRUE(spinUntil([&] { return f.opened() == 4; }));
  f.gate.release();
  ASSERT_TRUE(spinUntil([&] { return f.live() == 1; }));
  f.gate.release();
  ASSERT_TRUE(spinUntil([&] {
    std::lock_guard guard(f.taps.lock);
    return f.taps.destroyed == 3 && f.taps.live.size() == 1;
  }));
}

}  // namespace
