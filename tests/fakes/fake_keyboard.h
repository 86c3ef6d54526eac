#pragma once

#include "platform/input/key_positions.h"
#include "platform/input/keyboard.h"

#include <QtGlobal>

#include <functional>
#include <vector>

// Records every key press. With a layout set, a key pressed by what it prints
// is recorded by the ANSI code of its place (-3 for a key without one), with
// Shift in the flags for the Shift level and altGr for the AltGr level. A
// refusing keyboard records nothing and answers false, as one that cannot
// send.
class FakeKeyboard final : public Keyboard {
public:
  struct Tap {
    int code;
    unsigned flags;
    bool operator==(const Tap&) const = default;
  };
  static constexpr int unplaced = -3;
  static constexpr unsigned altGr = 0x1;

  std::vector<Tap> taps;
  std::function<void()> onTap;
  std::optional<LayoutKeys> layout;
  bool refuses = false;

  bool tap(quint16 code, unsigned flags) override { return record({code, flags}); }
  std::optional<LayoutKeys> layoutKeys() override { return layout; }
  bool tapKey(const LayoutKeys::Press& press, unsigned flags) override {
    const std::optional<quint16> place = KeyPositions::ansiCode(press.xKeyCode);
    if (press.level == 1) flags |= shift;
    if (press.level == 2) flags |= altGr;
    return record({place ? int(*place) : unplaced, flags});
  }

private:
  bool record(Tap tap) {
    if (refuses) return false;
    taps.push_back(tap);
    if (onTap) onTap();
    return true;
  }
};
