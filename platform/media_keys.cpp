/*
 * Presses media and brightness keys on X: press() looks the number up in the table, has XKeys find
 * the key code for its symbol and sends that as a chord. A number outside the table returns false.
 */
#include "platform/media_keys.h"

#include "platform/x_keys.h"

#include <X11/XF86keysym.h>

#include <utility>

namespace {

constexpr std::pair<int, unsigned long> symbols[] = {
    {MediaKeys::play, XF86XK_AudioPlay},
    {MediaKeys::next, XF86XK_AudioNext},
    {MediaKeys::previous, XF86XK_AudioPrev},
    {MediaKeys::brightnessUp, XF86XK_MonBrightnessUp},
    {MediaKeys::brightnessDown, XF86XK_MonBrightnessDown},
};

class XTestMediaKeys final : public MediaKeys {
public:
  bool press(int key) override {
    for (const auto& [number, symbol] : symbols)
      if (number == key) return XKeys::chord({}, XKeys::codeForSymbol(symbol));
    return false;
  }
};

}  // namespace

MediaKeys& MediaKeys::system() {
  static XTestMediaKeys keys;
  return keys;
}
