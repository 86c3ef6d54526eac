/*
 * Reads and changes one output's level and mute switch, opening a new PulseSession for each call,
 * so the object holds just the output's name and the time limit. Answers arrive in callbacks that
 * fill locals of the waiting method while finish() turns the loop. After a change was sent, the
 * watches are told to ask the server again.
 */
#include "platform/pulse/volume.h"

#include "platform/pulse/levels.h"
#include "platform/pulse/session.h"
#include "platform/pulse/volume_watch.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double systemTimeoutSeconds = 1.5;

struct SinkReading {
  bool found = false;
  pa_cvolume volume{};
  bool muted = false;
};

void onSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* user) {
  auto* reading = static_cast<SinkReading*>(user);
  // The entry arrives with eol 0, then a closing call with a nonzero eol and no info. An unknown
  // output brings the closing call alone, so `found` stays false.
  if (eol != 0 || !info || reading->found) return;
  reading->found = true;
  reading->volume = info->volume;
  reading->muted = info->mute != 0;
}

void onSuccess(pa_context*, int success, void* user) { *static_cast<bool*>(user) = success != 0; }

class PulseVolume final : public Volume {
public:
  PulseVolume(QByteArray sink, double timeoutSeconds)
      : sink_(sink.isEmpty() ? QByteArrayLiteral("@DEFAULT_SINK@") : std::move(sink)),
        timeout_(timeoutSeconds) {}

  std::optional<State> read() override {
    PulseSession session(timeout_);
    const std::optional<SinkReading> reading = readSink(session);
    if (!reading) return std::nullopt;
    return PulseLevels::state(reading->volume, reading->muted);
  }

  bool setLevel(int level) override {
    PulseSession session(timeout_);
    std::optional<SinkReading> reading = readSink(session);
    if (!reading) return false;
    const int clamped = std::clamp(level, 0, 100);
    const auto target = static_cast<pa_volume_t>(std::lround(clamped * double(PA_VOLUME_NORM) / 100.0));
    // Moves the loudest channel to the target and the others in proportion, which is why the
    // volume is read first. Level 50 gives the target 32768: channels at 40000 and 20000 become
    // 32768 and 16384.
    pa_cvolume_scale(&reading->volume, target);
    bool ok = false;
    const bool done = session.finish(pa_context_set_sink_volume_by_name(session.context(), sink_.constData(),
                                                                        &reading->volume, onSuccess, &ok));
    // Told even after a time-out, as the server may have made the change although its answer came
    // too late.
    VolumeWatch::changedHere();
    return done && ok;
  }

  bool setMuted(bool muted) override {
    PulseSession session(timeout_);
    if (!session.connect()) return false;
    bool ok = false;
    const bool done = session.finish(pa_context_set_sink_mute_by_name(session.context(), sink_.constData(),
                                                                      muted ? 1 : 0, onSuccess, &ok));
    VolumeWatch::changedHere();
    return done && ok;
  }

private:
  std::optional<SinkReading> readSink(PulseSession& session) const {
    if (!session.connect()) return std::nullopt;
    SinkReading reading;
    if (!session.finish(pa_context_get_sink_info_by_name(session.context(), sink_.constData(),
                                                         onSinkInfo, &reading)) ||
        !reading.found || !pa_cvolume_valid(&reading.volume))
      return std::nullopt;
    return reading;
  }

  const QByteArray sink_;
  const double timeout_;
};

}  // namespace

std::optional<int> Volume::stepped(const State& now, int step) {
  // An output at 130 percent reads as level 100, so a step of 5 would end at 100 and turn it down.
  // A step of -5 gives 95.
  if (step > 0 && now.beyond) return std::nullopt;
  return std::clamp(now.level + step, 0, 100);
}

Volume& Volume::system() {
  static PulseVolume volume({}, systemTimeoutSeconds);
  return volume;
}

std::unique_ptr<Volume> Volume::pulse(const QByteArray& sinkName, double timeoutSeconds) {
  return std::make_unique<PulseVolume>(sinkName, timeoutSeconds);
}
