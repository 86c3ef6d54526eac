#include "platform/x11/keys.h"

#include "platform/input/key_positions.h"
#include "platform/x11/display.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <utility>

unsigned XKeys::codeForSymbol(unsigned long keysym) {
  unsigned code = 0;
  XDisplay::with([&](Display* display) { code = XKeysymToKeycode(display, keysym); });
  return code;
}

std::vector<unsigned> XKeys::modifierCodes(unsigned flags) {
  std::vector<unsigned> codes;
  // By the symbol where the layout has a key for it, else by the left key's place.
  for (const KeyPositions::Modifier& m : KeyPositions::modifiers()) {
    if (!(flags & m.flag)) continue;
    const unsigned code = codeForSymbol(m.symbol);
    codes.push_back(code ? code : m.xKeyCode);
  }
  return codes;
}

bool XKeys::chord(const std::vector<unsigned>& modifiers, unsigned key) {
  if (key == 0 || key > 255) return false;
  return XDisplay::with([&](Display* display) {
    for (unsigned m : modifiers) XTestFakeKeyEvent(display, m, True, CurrentTime);
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
      XTestFakeKeyEvent(display, *m, False, CurrentTime);
    XSync(display, False);
  });
}
