#pragma once

#include "platform/pulse/audio_tap.h"
#include "widgets/live_bars.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <numbers>
#include <semaphore>
#include <set>
#include <vector>

class FakeAudioTap;

// The captures a test's opener made. The test feeds the live ones under the
// lock their destructor takes, so nothing reaches a tap's owner after it is gone.
struct FakeAudioTaps {
  std::mutex lock;
  std::set<FakeAudioTap*> live;
  int opened = 0;
  int destroyed = 0;
  // Each opening waits for one release while `gated`, and fails while `fail`.
  std::counting_semaphore<16> gate{0};
  std::atomic<bool> gated = false;
  std::atomic<bool> fail = false;

  LiveBars::Opener opener();
  // One buffer of a sine on bin `bin` of the 1024-sample window into every live tap.
  void feed(int bin = 14, double amplitude = 1);

  int openedCount() {
    std::lock_guard guard(lock);
    return opened;
  }
  int destroyedCount() {
    std::lock_guard guard(lock);
    return destroyed;
  }
  std::size_t liveCount() {
    std::lock_guard guard(lock);
    return live.size();
  }
};

class FakeAudioTap final : public AudioTap {
public:
  FakeAudioTap(FakeAudioTaps& taps, Samples samples) : taps_(taps), samples_(std::move(samples)) {
    std::lock_guard guard(taps_.lock);
    taps_.live.insert(this);
  }
  ~FakeAudioTap() override {
    std::lock_guard guard(taps_.lock);
    taps_.live.erase(this);
    ++taps_.destroyed;
  }
  bool ended() const override { return ended_; }

  FakeAudioTaps& taps_;
  const Samples samples_;
  std::atomic<bool> ended_ = false;
};

inline LiveBars::Opener FakeAudioTaps::opener() {
  return [this](AudioTap::Samples samples) -> std::unique_ptr<AudioTap> {
    {
      std::lock_guard guard(lock);
      ++opened;
    }
    if (gated) gate.acquire();
    if (fail) return nullptr;
    return std::make_unique<FakeAudioTap>(*this, std::move(samples));
  };
}

inline void FakeAudioTaps::feed(int bin, double amplitude) {
  std::vector<float> x(1024);
  for (std::size_t n = 0; n < x.size(); ++n)
    x[n] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * bin * n / 1024));
  std::lock_guard guard(lock);
  for (FakeAudioTap* tap : live) tap->samples_(x.data(), x.size());
}
