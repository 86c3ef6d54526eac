#include "platform/x11/xtest_keyboard.h"

#include "platform/input/key_positions.h"
#include "platform/x11/keys.h"

#include <X11/keysym.h>

namespace {

bool pasteWith(unsigned flags) {
  unsigned key = XKeys::codeForSymbol(XK_v);
  if (!key) key = KeyPositions::xKeyCode(Keyboard::kAnsiV).value_or(0);
  return XKeys::chord(XKeys::modifierCodes(flags), key);
}

}  // namespace

bool XTestKeyboard::tap(quint16 ansiCode, unsigned flags) {
  const std::optional<unsigned> key = KeyPositions::xKeyCode(ansiCode);
  return key && XKeys::chord(XKeys::modifierCodes(flags), *key);
}

bool XTestKeyboard::tapPaste() { return pasteWith(command); }
bool XTestKeyboard::tapTerminalPaste() { return pasteWith(command | shift); }
