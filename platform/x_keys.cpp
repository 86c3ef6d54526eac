/*
 * Finds the key codes of symbols and modifier flags and plays whole chords as XTest events.
 * Callers first turn flags into codes with modifierCodes, then hand them to chord with the main
 * key.
 */
#include "platform/x_keys.h"

#include "platform/keyboard.h"
#include "platform/x_display.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <utility>

namespace {

// Flag, the modifier's symbol, and the place of its left key should the
// layout have no key for the symbol.
struct ModifierKey {
  unsigned flag;
  KeySym symbol;
  unsigned fallbackCode;
};

constexpr ModifierKey modifierKeys[] = {
    {Keyboard::command, XK_Control_L, 37},
    {Keyboard::control, XK_Super_L, 133},
    {Keyboard::option, XK_Alt_L, 64},
    {Keyboard::shift, XK_Shift_L, 50},
};

}  // namespace

unsigned XKeys::codeForSymbol(unsigned long keysym) {
  unsigned code = 0;
  XDisplay::with([&](Display* display) { code = XKeysymToKeycode(display, keysym); });
  return code;
}

std::vector<unsigned> XKeys::modifierCodes(unsigned flags) {
  std::vector<unsigned> codes;
  for (const ModifierKey& m : modifierKeys) {
    if (!(flags & m.flag)) continue;
    const unsigned code = codeForSymbol(m.symbol);
    // XKeysymToKeycode gives 0 for a symbol the layout lacks; the fixed code then stands in.
    codes.push_back(code ? code : m.fallbackCode);
  }
  return codes;
}

bool XKeys::chord(const std::vector<unsigned>& modifiers, unsigned key) {
  // X key codes fit in one byte, and 0 is the mark of a failed lookup.
  if (key == 0 || key > 255) return false;
  return XDisplay::with([&](Display* display) {
    for (unsigned m : modifiers) XTestFakeKeyEvent(display, m, True, CurrentTime);
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    // Releases in reverse, so modifiers nest around the key: with 37 and 50 held, the order is 37
    // down, 50 down, key down and up, 50 up, 37 up.
    for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
      XTestFakeKeyEvent(display, *m, False, CurrentTime);
    XSync(display, False);
  });
}
