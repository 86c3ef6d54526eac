#pragma once

#include "platform/input/keyboard_layout.h"
#include "platform/input/layout_keys.h"

#include <QtGlobal>

#include <memory>
#include <optional>

// A keyboard layout compiled by xkbcommon (opened on first use): which key
// symbols a compositor that types symbols through its own keymap can reach.
class XkbKeymap final {
public:
  // Nothing where xkbcommon or the layout's description is missing.
  static std::shared_ptr<const XkbKeymap> compile(const KeyboardLayout& layout);
  ~XkbKeymap();
  XkbKeymap(const XkbKeymap&) = delete;
  XkbKeymap& operator=(const XkbKeymap&) = delete;

  // The desktop looks for the symbol key by key, level by level, and types
  // the first it finds, pressing Shift for the second level and AltGr for
  // the third; a symbol found first on a higher level, or nowhere, is
  // dropped.
  bool types(quint32 symbol) const;
  // What each key prints on the levels a press reaches, for finding keys by
  // what they print (the compositor's group in use is this layout).
  LayoutKeys keys() const;

  // The key symbol of a Unicode character, as XKB names it (the legacy
  // symbol where one exists, so € is EuroSign). Nothing without xkbcommon.
  static std::optional<quint32> symbolOf(char32_t character);

private:
  struct Handles;
  explicit XkbKeymap(std::unique_ptr<Handles> handles);
  std::unique_ptr<Handles> handles_;
};
