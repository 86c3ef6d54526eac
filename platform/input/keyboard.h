#pragma once

#include "platform/input/layout_keys.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// Synthetic key presses into whichever application has the keyboard focus.
// Keys are named by their ANSI position codes (see KeyPositions), or found in
// the layout in use by what they print (layoutKeys, tapKey); modifiers by the
// flag values the typing code uses, mapped the way Qt maps them: Command is
// Ctrl, Control is Super, Option is Alt.
class Keyboard {
public:
  // The modifiers carry the names of a Mac keyboard, which the phone and the
  // stored shortcuts use; two of them press another key here than their
  // names say on Linux.
  enum Flag : unsigned {
    shift = 0x20000,     // Shift
    control = 0x40000,   // presses Super (the logo key), not Ctrl
    option = 0x80000,    // presses Alt
    command = 0x100000,  // presses Ctrl: Command+V is Ctrl+V, the paste
  };
  virtual ~Keyboard() = default;

  // Presses and releases the key with the modifiers held around it; false
  // when nothing could be sent (no X server, a code with no key).
  virtual bool tap(quint16 ansiCode, unsigned flags) = 0;
  // What the keys of the layout in use print, read afresh at each call so
  // that a switch of layout is followed; none where it cannot be read.
  virtual std::optional<LayoutKeys> layoutKeys() { return std::nullopt; }
  // Presses and releases a key of the layout with the keys of its level and
  // the modifiers held around it; false when nothing could be sent.
  virtual bool tapKey(const LayoutKeys::Press& press, unsigned flags) = 0;
  // Types the text's characters by their key symbols, for where the
  // clipboard cannot carry it; true only when every character was taken.
  // None by default: X11 always pastes.
  virtual bool typeCharacters(const QString&) { return false; }

  // XTest on the X server of the session; the desktop portal on Wayland.
  static Keyboard& system();
};
