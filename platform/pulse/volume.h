#pragma once

#include <QByteArray>

#include <memory>
#include <optional>

// The output volume of the computer: the default sound output, its level on
// a 0…100 scale (percent of the output's normal volume) and its mute switch.
// Every call is bounded by a time limit and may run on any thread; a sound
// server that is missing or does not answer in time gives no value or false.
class Volume {
public:
  struct State {
    int level = 0;  // 0…100; an output turned up beyond its normal volume reads as 100
    bool muted = false;
    bool beyond = false;  // turned up beyond its normal volume
    bool operator==(const State&) const = default;
  };

  // The level a step leads to from `now`, within 0…100; none where a step up
  // would lower an output turned up beyond its normal volume (it stays there).
  static std::optional<int> stepped(const State& now, int step);

  virtual ~Volume() = default;

  virtual std::optional<State> read() = 0;
  // Clamps the level to 0…100 and keeps the balance between the channels.
  virtual bool setLevel(int level) = 0;
  virtual bool setMuted(bool muted) = 0;

  // The default output of the PulseAudio (or PipeWire-pulse) server.
  static Volume& system();
  // One named output of that server (empty: the default), with its own limit.
  static std::unique_ptr<Volume> pulse(const QByteArray& sinkName, double timeoutSeconds);
};
