#include "platform/input/keyboard.h"

#include "platform/input/input_backend.h"
#include "platform/input/key_positions.h"
#include "platform/portal/devices.h"
#include "platform/x11/keys.h"

#include <X11/keysym.h>

namespace {

class XTestKeyboard final : public Keyboard {
public:
  bool tap(quint16 ansiCode, unsigned flags) override {
    const std::optional<unsigned> key = KeyPositions::xKeyCode(ansiCode);
    return key && XKeys::chord(XKeys::modifierCodes(flags), *key);
  }

  bool tapPaste() override { return pasteWith(command); }
  bool tapTerminalPaste() override { return pasteWith(command | shift); }

private:
  static bool pasteWith(unsigned flags) {
    unsigned key = XKeys::codeForSymbol(XK_v);
    if (!key) key = KeyPositions::xKeyCode(kAnsiV).value_or(0);
    return XKeys::chord(XKeys::modifierCodes(flags), key);
  }
};

}  // namespace

Keyboard& Keyboard::system() {
  static XTestKeyboard keyboard;
  if (InputBackend::portal()) return PortalDevices::keyboard();
  return keyboard;
}
