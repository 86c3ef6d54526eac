#include "widgets/spectrum.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// One audio buffer's worth of work: goal below 0.1 ms.
void bandsOfOneWindow(benchmark::State& state) {
  std::vector<float> samples(4096);
  for (std::size_t n = 0; n < samples.size(); ++n)
    samples[n] = static_cast<float>(0.1 * std::sin(2 * std::numbers::pi * 14 * n / 1024));
  for (auto _ : state) benchmark::DoNotOptimize(Spectrum::bands(samples, 48000));
}
BENCHMARK(bandsOfOneWindow);

}  // namespace
