#pragma once

#include "platform/input/key_positions.h"
#include "platform/input/keyboard.h"

#include <QtGlobal>

#include <functional>
#include <vector>

// Records every key press; the paste shortcut is recorded as code -1, the
// terminals' one as -2. With a layout set, a key pressed by what it prints is
// recorded by the ANSI code of its place (-3 for a key without one), with
// Shift in the flags for the Shift level and altGr for the AltGr level.
class FakeKeyboard final : public Keyboard {
public:
  struct Tap {
    int code;
    unsigned flags;
    bool operator==(const Tap&) const = default;
  };
  static constexpr int paste = -1;
  static constexpr int terminalPaste = -2;
  static constexpr int unplaced = -3;
  static constexpr unsigned altGr = 0x1;

  std::vector<Tap> taps;
  std::function<void()> onPaste;
  std::optional<LayoutKeys> layout;

  bool tap(quint16 code, unsigned flags) override {
    taps.push_back({code, flags});
    return true;
  }
  std::optional<LayoutKeys> layoutKeys() override { return layout; }
  bool tapKey(const LayoutKeys::Press& press, unsigned flags) override {
    const std::optional<quint16> place = KeyPositions::ansiCode(press.xKeyCode);
    if (press.level == 1) flags |= shift;
    if (press.level == 2) flags |= altGr;
    taps.push_back({place ? int(*place) : unplaced, flags});
    return true;
  }
  bool tapPaste() override {
    taps.push_back({paste, command});
    if (onPaste) onPaste();
    return true;
  }
  bool tapTerminalPaste() override {
    taps.push_back({terminalPaste, command | shift});
    if (onPaste) onPaste();
    return true;
  }
};
