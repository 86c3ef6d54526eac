/*
 * Plays real sines through PulseAudio and checks the levels LiveBars reports and the life of the
 * taps that feed it. LiveBars gets its taps from an opener, and on() makes one that counts its
 * calls and aims at a chosen output. Sound arrives in the background, so the tests poll until the
 * levels or the tap reach the expected state. Some tests use AudioTap alone, for openings that
 * fail and taps that end.
 */
#include "widgets/live_bars.h"

#include "tests/support/private_pulse.h"
#include "tests/support/private_sink.h"
#include "tests/support/sine_player.h"
#include "tests/support/spin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

Spectrum::Levels only(int band, int value) {
  Spectrum::Levels levels{};
  levels[band] = value;
  return levels;
}

// Onset windows mix silence and sound; the levels settle within a second.
bool settlesOn(const LiveBars& bars, const Spectrum::Levels& expected) {
  return spinUntil([&] { return bars.bars() == expected; }, 30);
}

// Counts before it opens, so failed openings count too. The counter is held by reference and must
// outlive the bars.
LiveBars::Opener on(AudioTap::Where where, std::atomic<int>& opened) {
  return [where, &opened](AudioTap::Samples samples) {
    ++opened;
    return AudioTap::open(std::move(samples), where);
  };
}

TEST(LiveBars, ASinePlayedIntoTheOutputGivesItsRow) {
  PrivateSink sink;
  ASSERT_TRUE(sink.loaded()) << "no PulseAudio server";
  std::atomic<int> opened = 0;
  LiveBars bars(on({{}, sink.name().toUtf8()}, opened));
  bars.start();
  // A second start must not open a second tap; the count of 1 below checks it.
  bars.start();
  {
    SinePlayer sine(sink.name(), 14, 0.1);
    EXPECT_TRUE(settlesOn(bars, only(7, 79))) << bars.bars()[7];
  }
  EXPECT_EQ(opened, 1);
  {
    SinePlayer sine(sink.name(), 40, 0.1);
    EXPECT_TRUE(settlesOn(bars, only(10, 88))) << bars.bars()[10];
  }
  // The players are gone but the capture still runs, so the levels have to fall back to zero by
  // themselves.
  EXPECT_TRUE(settlesOn(bars, Spectrum::Levels{}));
  bars.stop();
  // A tap of the test's own on the same output hears the sine for several
  // windows, which a capture left running would have heard too.
  std::atomic<std::size_t> loud = 0;
  auto witness = AudioTap::open(
      [&loud](const float* data, std::size_t count) {
        // Adds the whole buffer when one sample in it is loud, so loud grows by buffers, not by
        // single peaks.
        if (std::any_of(data, data + count, [](float x) { return std::abs(x) > 0.5f; })) loud += count;
      },
      {{}, sink.name().toUtf8()});
  ASSERT_TRUE(witness);
  SinePlayer sine(sink.name(), 14, 1);
  ASSERT_TRUE(spinUntil([&] { return loud >= std::size_t{4 * Spectrum::kWindow}; }, 30));
  EXPECT_EQ(bars.bars(), Spectrum::Levels{});
}

TEST(LiveBars, UnloadingTheOutputEndsTheTapAndTheNextStartOpensAgain) {
  auto sink = std::make_unique<PrivateSink>();
  ASSERT_TRUE(sink->loaded()) << "no PulseAudio server";
  std::atomic<int> opened = 0;
  LiveBars bars(on({{}, sink->name().toUtf8()}, opened));
  // Tells the test when the unloading has reached the taps on this output, which LiveBars itself
  // does not report.
  auto tap = AudioTap::open([](const float*, std::size_t) {}, {{}, sink->name().toUtf8()});
  ASSERT_TRUE(tap);
  bars.start();
  ASSERT_TRUE(spinUntil([&] { return opened == 1; }));
  sink.reset();
  EXPECT_TRUE(spinUntil([&] { return tap->ended(); }, 30));
  // As the push tick does, every start tries once more; with the output gone
  // each of these openings fails.
  ASSERT_TRUE(spinUntil(
      [&] {
        bars.start();
        // Not an exact 2, as one pass of the loop may see several openings.
        return opened >= 2;
      },
      30));
}

TEST(AudioTap, OpensNothingWithoutAServerOrAnOutput) {
  const auto none = [](const float*, std::size_t) {};
  // The first call names a server that is not there, the second an output the default server does
  // not have.
  EXPECT_FALSE(AudioTap::open(none, {"unix:/nonexistent/native", {}}));
  EXPECT_FALSE(AudioTap::open(none, {{}, "zantovel_no_such_output"}));
}

TEST(AudioTap, TheDefaultOutputsTapEndsWhenAnotherBecomesTheDefault) {
  PrivatePulse pulse;
  ASSERT_TRUE(pulse.running()) << "pulseaudio did not start";
  std::atomic<int> buffers = 0;
  auto tap = AudioTap::open([&](const float*, std::size_t) { ++buffers; }, {pulse.server(), {}});
  ASSERT_TRUE(tap);
  // A first buffer shows that the tap runs on the old default before the default changes.
  ASSERT_TRUE(spinUntil([&] { return buffers > 0; }, 30));
  EXPECT_FALSE(tap->ended());
  pulse.pactl({"set-default-sink", "second"});
  EXPECT_TRUE(spinUntil([&] { return tap->ended(); }, 30));

  // The next tap follows the new default.
  std::atomic<int> opened = 0;
  LiveBars bars(on({pulse.server(), {}}, opened));
  bars.start();
  // Plays into the new default alone, so bars still tied to the old output would stay at zero.
  SinePlayer sine(QStringLiteral("second"), 14, 1, pulse.server());
  EXPECT_TRUE(settlesOn(bars, only(7, 100)));
}

TEST(AudioTap, EndsWhenTheServerGoesAway) {
  PrivatePulse pulse;
  ASSERT_TRUE(pulse.running()) << "pulseaudio did not start";
  auto tap = AudioTap::open([](const float*, std::size_t) {}, {pulse.server(), {}});
  ASSERT_TRUE(tap);
  pulse.kill();
  EXPECT_TRUE(spinUntil([&] { return tap->ended(); }, 30));
}

}  // namespace
