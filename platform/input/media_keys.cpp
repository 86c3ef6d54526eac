/*
 * Translates the macros' key numbers into XF86 key symbols through a small table; a number outside
 * it, such as 4, gives no value instead of a default key.
 */
#include "platform/input/media_keys.h"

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

}  // namespace

std::optional<unsigned long> MediaKeys::symbol(int key) {
  for (const auto& [number, keysym] : symbols)
    if (number == key) return keysym;
  return std::nullopt;
}
