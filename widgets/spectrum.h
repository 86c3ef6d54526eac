#pragma once

#include <array>
#include <span>

// The 16 level bars of the spectrum widget, computed from raw audio.
namespace Spectrum {

inline constexpr int kBands = 16;
inline constexpr int kWindow = 1024;
using Levels = std::array<int, kBands>;

// Levels 0…100 of the newest 1024 samples, lowest band first. The bands are
// spaced evenly on a logarithmic scale from 40 Hz to 16 kHz. Fewer samples or
// a rate of 0 or less give 16 zeros.
Levels bands(std::span<const float> samples, int rate);

}  // namespace Spectrum
