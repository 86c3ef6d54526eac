#include "widgets/live_bars.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

namespace {

class HeldTap final : public AudioTap {
public:
  bool ended() const override { return false; }
};

// One 1024-frame buffer as the capture hands it over: kept and trimmed under
// the lock (the levels are worked out when asked). At 48000 Hz about 47
// arrive per second, so 1 % of a core leaves some 200 µs for each.
void oneBufferThroughLiveBars(benchmark::State& state) {
  AudioTap::Samples deliver;
  std::atomic<bool> opened = false;
  LiveBars bars([&](AudioTap::Samples samples) -> std::unique_ptr<AudioTap> {
    deliver = std::move(samples);
    opened = true;
    return std::make_unique<HeldTap>();
  });
  bars.start();
  while (!opened) std::this_thread::yield();
  std::vector<float> buffer(1024);
  for (std::size_t n = 0; n < buffer.size(); ++n)
    buffer[n] = static_cast<float>(0.1 * std::sin(2 * std::numbers::pi * 14 * n / 1024));
  for (auto _ : state) deliver(buffer.data(), buffer.size());
  bars.stop();
}
BENCHMARK(oneBufferThroughLiveBars);

}  // namespace
