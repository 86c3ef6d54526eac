/*
 * Turns key taps and paste shortcuts into XKeys chords, and chooses between this keyboard and the
 * portal's.
 */
#include "platform/x11/keyboard.h"

#include "platform/x11/input_backend.h"
#include "platform/x11/key_positions.h"
#include "platform/portal/devices.h"
#include "platform/x11/keys.h"

#include <X11/keysym.h>

#include <algorithm>

namespace {

class XTestKeyboard final : public Keyboard {
public:
  bool tap(quint16 ansiCode, unsigned flags) override {
    const std::optional<unsigned> key = KeyPositions::xKeyCode(ansiCode);
    return key && tapKey({*key, 0, {}}, flags);
  }

  std::optional<LayoutKeys> layoutKeys() override { return XKeys::layout(); }

  bool tapKey(const LayoutKeys::Press& press, unsigned flags) override {
    std::vector<unsigned> held = XKeys::modifierCodes(flags);
    // Shift for the level may be the chord's own Shift already.
    for (const unsigned key : press.held)
      if (std::find(held.begin(), held.end(), key) == held.end()) held.push_back(key);
    // A code in both lists is pressed once: held {50} with a press that needs {50} stays {50}.
    return XKeys::chord(held, press.xKeyCode);
  }

  bool tapPaste() override { return pasteWith(command); }
  bool tapTerminalPaste() override { return pasteWith(command | shift); }

private:
  static bool pasteWith(unsigned flags) {
    // Looks for the key that types v on the active layout, then for V's place on an ANSI keyboard,
    // as a layout without Latin letters needs. If both fail, key is 0, which chord refuses.
    unsigned key = XKeys::codeForSymbol(XK_v);
    if (!key) key = KeyPositions::xKeyCode(kAnsiV).value_or(0);
    return XKeys::chord(XKeys::modifierCodes(flags), key);
  }
};

}  // namespace

Keyboard& Keyboard::system() {
  static XTestKeyboard keyboard;
  // Asked on each call, so callers get the backend chosen at that moment.
  if (InputBackend::portal()) return PortalDevices::keyboard();
  return keyboard;
}
