#pragma once

#include "platform/input/keyboard_layout.h"
#include "platform/input/layout_keys.h"

#include <QtGlobal>

#include <memory>
#include <optional>

// A keyboard layout compiled by xkbcommon (opened on first use): what its
// keys print, for a desktop that takes key codes in that layout.
class XkbKeymap final {
public:
  // Nothing where xkbcommon or the layout's description is missing.
  static std::shared_ptr<const XkbKeymap> compile(const KeyboardLayout& layout);
  ~XkbKeymap();
  XkbKeymap(const XkbKeymap&) = delete;
  XkbKeymap& operator=(const XkbKeymap&) = delete;

  // What each key prints on the levels a press reaches, every key code of
  // the keymap walked once: whether a character can be typed and which key
  // and level type it both come from here (the compositor's group in use is
  // this layout).
  LayoutKeys keys() const;

  // The key symbol of a Unicode character, as XKB names it (the legacy
  // symbol where one exists, so € is EuroSign). Nothing without xkbcommon.
  static std::optional<quint32> symbolOf(char32_t character);

private:
  struct Handles;
  explicit XkbKeymap(std::unique_ptr<Handles> handles);
  std::unique_ptr<Handles> handles_;
};
