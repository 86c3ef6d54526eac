#pragma once

#include "platform/input/keyboard.h"

#include <QtGlobal>

#include <functional>
#include <vector>

// Records every key press; the paste shortcut is recorded as code -1, the
// terminals' one as -2.
class FakeKeyboard final : public Keyboard {
public:
  struct Tap {
    int code;
    unsigned flags;
    bool operator==(const Tap&) const = default;
  };
  static constexpr int paste = -1;
  static constexpr int terminalPaste = -2;

  std::vector<Tap> taps;
  std::function<void()> onPaste;

  bool tap(quint16 code, unsigned flags) override {
    taps.push_back({code, flags});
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
