/*
 * Feeds generated sines to Spectrum::bands and compares the whole set of band levels, so a level
 * leaking into a neighbouring band fails too. Each sine sits exactly on a bin of the 1024-sample
 * window, which lets expected levels be exact integers. The other tests cover input that must give
 * zeros and input longer than the window.
 */
#include "widgets/spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

// A sine centred on bin k of the 1024-point window at 48000 Hz.
std::vector<float> sine(int k, double amplitude, double phase = 0, std::size_t count = 1024) {
  std::vector<float> x(count);
  for (std::size_t n = 0; n < count; ++n)
    x[n] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * k * n / 1024 + phase));
  return x;
}

// Levels{} zeroes every band first, so comparing with the result also demands silence elsewhere.
Spectrum::Levels only(int band, int value) {
  Spectrum::Levels levels{};
  levels[band] = value;
  return levels;
}

struct Case {
  int bin;
  double amplitude;
  Spectrum::Levels expected;
};

// Bin 14 at 48000 Hz is 14 × 48000 / 1024 = 656.25 Hz and lands in band 7.
TEST(Spectrum, SinesGiveTheirBandsLevelAtAnyPhase) {
  const Case cases[] = {
      {14, 1, only(7, 100)},
      {14, 0.1, only(7, 79)},
      {14, 0.01, only(7, 40)},
      {14, 0.001, only(7, 2)},
      {1, 0.01, {19, 22, 25, 16}},
      {40, 0.1, only(10, 88)},
      {300, 0.01, only(15, 65)},
  };
  for (const Case& c : cases)
    for (const double phase : {0.0, 0.7, 2.0})
      EXPECT_EQ(Spectrum::bands(sine(c.bin, c.amplitude, phase), 48000), c.expected)
          << "bin " << c.bin << " amplitude " << c.amplitude << " phase " << phase;
}

TEST(Spectrum, GivesZerosWithoutAUsableWindow) {
  const Spectrum::Levels zeros{};
  EXPECT_EQ(Spectrum::bands(std::vector<float>(1024, 0.0f), 48000), zeros);
  // One sample short of the window.
  EXPECT_EQ(Spectrum::bands(sine(14, 1, 0, 1023), 48000), zeros);
  EXPECT_EQ(Spectrum::bands(sine(14, 1), 0), zeros);
  EXPECT_EQ(Spectrum::bands(sine(14, 1), -48000), zeros);
  std::vector<float> broken = sine(14, 1);
  // A single NaN must empty the whole result.
  broken[500] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(Spectrum::bands(broken, 48000), zeros);
}

TEST(Spectrum, OnlyTheNewest1024SamplesCount) {
  // Counted in, these would raise band 15, as in the bin 300 case above.
  std::vector<float> samples = sine(300, 0.01, 0, 3000);
  const std::vector<float> loud = sine(14, 1);
  samples.insert(samples.end(), loud.begin(), loud.end());
  EXPECT_EQ(Spectrum::bands(samples, 48000), only(7, 100));
}

}  // namespace
