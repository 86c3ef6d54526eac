/*
 * Turns the newest kWindow samples into bar levels. bands() fades the window out at both ends,
 * transform() takes it to the frequency domain in place, and level() scales the loudest bin of
 * each band to 0…100. Nothing is kept between calls.
 */
#include "widgets/spectrum.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int kHighestBin = Spectrum::kWindow / 2 - 1;

// In place, iterative radix-2; re and im hold kWindow values.
void transform(std::array<double, Spectrum::kWindow>& re, std::array<double, Spectrum::kWindow>& im) {
  const int n = Spectrum::kWindow;
  // Bit-reversed order: j counts with its carry running downwards from the top bit, and i < j
  // swaps each pair once.
  for (int i = 1, j = 0; i < n; ++i) {
    int bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
  }
  for (int size = 2; size <= n; size <<= 1) {
    const double angle = -2 * std::numbers::pi / size;
    const double stepRe = std::cos(angle), stepIm = std::sin(angle);
    for (int start = 0; start < n; start += size) {
      double wRe = 1, wIm = 0;
      for (int k = 0; k < size / 2; ++k) {
        const int a = start + k, b = a + size / 2;
        const double tRe = re[b] * wRe - im[b] * wIm;
        const double tIm = re[b] * wIm + im[b] * wRe;
        re[b] = re[a] - tRe;
        im[b] = im[a] - tIm;
        re[a] += tRe;
        im[a] += tIm;
        // Held back because the next line still needs the old wRe.
        const double next = wRe * stepRe - wIm * stepIm;
        wIm = wRe * stepIm + wIm * stepRe;
        wRe = next;
      }
    }
  }
}

int level(double peak, double low) {
  // The small addend keeps the logarithm finite on silence: a peak of 0 gives -180 dB and so level
  // 0.
  const double m = peak / Spectrum::kWindow + 0.000000001;
  // 3 dB more per octave above 40 Hz; about -62 dB…-10 dB map onto 0…100.
  const double value = (20 * std::log10(m) + 3 * std::log2(std::max(40.0, low) / 40) + 62) / 52 * 100;
  if (!(value > 0)) return 0;  // also a NaN
  return value >= 100 ? 100 : static_cast<int>(value);
}

}  // namespace

Spectrum::Levels Spectrum::bands(std::span<const float> samples, int rate) {
  Levels levels{};
  if (samples.size() < static_cast<std::size_t>(kWindow) || rate <= 0) return levels;
  const std::span<const float> newest = samples.last(kWindow);
  std::array<double, kWindow> re{}, im{};
  for (int n = 0; n < kWindow; ++n)
    re[n] = newest[n] * (0.5 - 0.5 * std::cos(2 * std::numbers::pi * n / (kWindow - 1)));
  transform(re, im);
  const double binWidth = static_cast<double>(rate) / kWindow;
  for (int i = 0; i < kBands; ++i) {
    const double low = 40 * std::pow(400.0, i * 0.0625);
    const double high = 40 * std::pow(400.0, (i + 1) * 0.0625);
    // At 48000 Hz a bin is 46.875 Hz wide, so band 0 (40 to 58 Hz) would start at bin 0, the
    // constant offset; it starts at 1 instead. A band wholly above kHighestBin has no bins and
    // gives 0.
    const int first = std::max(1, static_cast<int>(low / binWidth));
    const int last = static_cast<int>(std::min<double>(high / binWidth, kHighestBin));
    double peak = 0;
    for (int bin = first; bin <= last; ++bin) peak = std::max(peak, std::hypot(re[bin], im[bin]));
    levels[i] = level(peak, low);
  }
  return levels;
}
