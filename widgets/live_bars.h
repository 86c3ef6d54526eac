#pragma once

#include "platform/pulse/audio_tap.h"
#include "widgets/spectrum.h"

#include <functional>
#include <memory>

// The system-audio capture behind the spectrum widget: keeps the newest 1024
// samples, whose 16 levels bars() gives. Capture runs while the board feed
// keeps calling start() and ends with stop().
class LiveBars final {
public:
  // Opens a capture that hands its samples to the given function; null when
  // it cannot. Runs on a thread of its own and may take a while.
  using Opener = std::function<std::unique_ptr<AudioTap>(AudioTap::Samples samples)>;

  // The process-wide instance on the default output; never destroyed, since
  // its opening threads may outlive main.
  static LiveBars& shared();

  explicit LiveBars(Opener opener);
  ~LiveBars();
  LiveBars(const LiveBars&) = delete;
  LiveBars& operator=(const LiveBars&) = delete;

  // Any thread; both return at once. start() opens a capture unless one runs
  // or is being opened; a capture that has ended counts as none, so the next
  // start() opens the output then in use.
  void start();
  void stop();

  // The levels of the newest samples (16 zeros before there are 1024), from
  // a copy taken under the lock.
  Spectrum::Levels bars() const;

  struct State;

private:
  std::shared_ptr<State> state_;
};
