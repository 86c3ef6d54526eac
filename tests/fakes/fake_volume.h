#pragma once

#include "platform/pulse/volume.h"

#include <algorithm>

// An output in memory; `answers` false stands for a missing sound server.
class FakeVolume final : public Volume {
public:
  State state{50, false};
  bool answers = true;

  std::optional<State> read() override {
    if (!answers) return std::nullopt;
    return state;
  }
  bool setLevel(int level) override {
    if (answers) state = {std::clamp(level, 0, 100), state.muted, false};
    return answers;
  }
  bool setMuted(bool muted) override {
    if (answers) state.muted = muted;
    return answers;
  }
};
