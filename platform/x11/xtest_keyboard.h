#pragma once

#include "platform/input/keyboard.h"

// Keys through XTest on the X server of the session, by the X key codes of
// their positions or of the layout in use; the paste shortcut by the key that
// types the symbol v.
class XTestKeyboard final : public Keyboard {
public:
  bool tap(quint16 ansiCode, unsigned flags) override;
  std::optional<LayoutKeys> layoutKeys() override;
  bool tapKey(const LayoutKeys::Press& press, unsigned flags) override;
};
