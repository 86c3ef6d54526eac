#include "widgets/live_bars.h"

#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kKept = Spectrum::kWindow;
constexpr int kRate = 48000;

}  // namespace

struct LiveBars::State {
  explicit State(Opener opener) : opener(std::move(opener)) {}
  ~State() {
    // The tap calls into this state until it is gone.
    tap.reset();
  }

  // The tap's thread.
  void take(const float* data, std::size_t count) {
    std::lock_guard guard(lock);
    samples.insert(samples.end(), data, data + count);
    if (samples.size() > kKept) samples.erase(samples.begin(), samples.end() - kKept);
  }

  const Opener opener;
  mutable std::mutex lock;
  bool opening = false;  // also left set by a start() while a capture runs
  std::vector<float> samples;  // the newest window
  // A tap is never destroyed under the lock: its samples take it.
  std::unique_ptr<AudioTap> tap;
};

namespace {

void open(const std::shared_ptr<LiveBars::State>& state) {
  LiveBars::State* target = state.get();
  std::unique_ptr<AudioTap> tap =
      state->opener([target](const float* data, std::size_t count) { target->take(data, count); });
  std::unique_ptr<AudioTap> surplus;
  std::lock_guard guard(state->lock);
  state->opening = false;
  // Another opening won the race (a stop and a start came meanwhile).
  if (state->tap) surplus = std::move(tap);
  else state->tap = std::move(tap);
  // `surplus` is declared before the guard and so destroyed after the unlock.
}

}  // namespace

LiveBars& LiveBars::shared() {
  static LiveBars* const bars =
      new LiveBars([](AudioTap::Samples samples) { return AudioTap::open(std::move(samples)); });
  return *bars;
}

LiveBars::LiveBars(Opener opener) : state_(std::make_shared<State>(std::move(opener))) {}

LiveBars::~LiveBars() { stop(); }

void LiveBars::start() {
  std::unique_ptr<AudioTap> ended;
  {
    std::lock_guard guard(state_->lock);
    if (state_->tap && state_->tap->ended()) {
      ended = std::move(state_->tap);
      state_->opening = false;
    }
    const bool busy = state_->tap || state_->opening;
    state_->opening = true;
    if (busy) return;
  }
  std::thread([state = state_] { open(state); }).detach();
}

void LiveBars::stop() {
  std::unique_ptr<AudioTap> taken;
  std::lock_guard guard(state_->lock);
  taken = std::move(state_->tap);
  state_->opening = false;
}

// Worked out when asked (a few times a second) rather than for every buffer
// the capture hands over (some 47 a second); the samples change only then.
Spectrum::Levels LiveBars::bars() const {
  std::vector<float> window;
  {
    std::lock_guard guard(state_->lock);
    window = state_->samples;
  }
  return Spectrum::bands(window, kRate);
}
