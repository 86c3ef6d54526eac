/*
 * Reads and changes an output's volume through the sound server. sound() gets its state from a
 * VolumeWatch for the sink, while turn() reads the state itself, derives the new level or mute
 * setting from it and sends that, all against one deadline.
 */
#include "platform/pulse/volume.h"
#include "platform/pulse/volume_watch.h"
#include "machine/machine.h"

#include <chrono>

namespace {

constexpr double kReadLimit = 0.6;
constexpr double kTurnLimit = 0.8;
constexpr int kStep = 6;

}  // namespace

Machine::Sound Machine::sound(const QByteArray& sink) {
  // No state within the limit returns the defaults, level -1 and not muted.
  const auto state = VolumeWatch::of(sink).read(kReadLimit);
  if (!state) return {};
  return {double(state->level), state->muted};
}

void Machine::turn(const QString& op, const QByteArray& sink) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kTurnLimit));
  // Reading and changing share the one limit.
  const auto left = [&] { return std::chrono::duration<double>(deadline - Clock::now()).count(); };
  const auto state = Volume::pulse(sink, kTurnLimit)->read();
  // Without a known state there is nothing to step from or toggle, and a read that used up the
  // time leaves none for the change.
  if (!state || left() <= 0) return;
  // A second object, because the limit is given on creation: after a read of 0.3 seconds this one
  // gets about 0.5.
  const auto volume = Volume::pulse(sink, left());
  const bool up = op == QLatin1String("up");
  if (up || op == QLatin1String("down")) {
    // stepped() may give no level, and then nothing is sent.
    if (const auto level = Volume::stepped(*state, up ? kStep : -kStep)) volume->setLevel(*level);
  } else {
    volume->setMuted(!state->muted);
  }
}
