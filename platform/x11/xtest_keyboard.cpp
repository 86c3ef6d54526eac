/*
 * Turns a key position or a layout press into a single XKeys chord, so tap and tapKey share one
 * way of holding modifiers and reporting failure.
 */
#include "platform/x11/xtest_keyboard.h"

#include "platform/input/key_positions.h"
#include "platform/x11/keys.h"

#include <algorithm>

bool XTestKeyboard::tap(quint16 ansiCode, unsigned flags) {
  const std::optional<unsigned> key = KeyPositions::xKeyCode(ansiCode);
  return key && tapKey({*key, 0, {}}, flags);
}

std::optional<LayoutKeys> XTestKeyboard::layoutKeys() { return XKeys::layout(); }

bool XTestKeyboard::tapKey(const LayoutKeys::Press& press, unsigned flags) {
  // Flags with Shift and a press that also holds Shift give one Shift key, not two presses of the
  // same code.
  std::vector<unsigned> held = XKeys::modifierCodes(flags);
  // Shift for the level may be the chord's own Shift already.
  for (const unsigned key : press.held)
    if (std::find(held.begin(), held.end(), key) == held.end()) held.push_back(key);
  return XKeys::chord(held, press.xKeyCode);
}
