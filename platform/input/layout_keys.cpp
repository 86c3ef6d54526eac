/*
 * Keeps one ordered map from key and level to symbol and searches it backwards to find a key for a
 * symbol. press() tries the levels from the lowest up and uses heldFor() to learn which modifier
 * key this same layout offers for each.
 */
#include "platform/input/layout_keys.h"

#include <X11/keysym.h>

namespace {

constexpr unsigned long noSymbol = 0;

}  // namespace

void LayoutKeys::add(unsigned xKeyCode, unsigned level, unsigned long symbol) {
  if (level >= levels || symbol == noSymbol) return;
  printed_[{xKeyCode, level}] = symbol;
}

unsigned long LayoutKeys::printed(unsigned xKeyCode, unsigned level) const {
  const auto found = printed_.find({xKeyCode, level});
  return found == printed_.end() ? noSymbol : found->second;
}

std::optional<unsigned> LayoutKeys::plainKeyFor(unsigned long symbol) const {
  // Only level 0 counts, since a key to be held must work without another one held first.
  for (const auto& [at, printed] : printed_)
    if (at.second == 0 && printed == symbol) return at.first;
  return std::nullopt;
}

// The second level is Shift's, the third AltGr's (ISO_Level3_Shift).
std::optional<std::vector<unsigned>> LayoutKeys::heldFor(unsigned level) const {
  // An empty list means nothing has to be held; no value means the level cannot be reached.
  if (level == 0) return std::vector<unsigned>{};
  std::optional<unsigned> key;
  if (level == 1) {
    key = plainKeyFor(XK_Shift_L);
    if (!key) key = plainKeyFor(XK_Shift_R);
  } else {
    key = plainKeyFor(XK_ISO_Level3_Shift);
  }
  if (!key) return std::nullopt;
  return std::vector<unsigned>{*key};
}

std::optional<LayoutKeys::Press> LayoutKeys::press(unsigned long symbol) const {
  if (symbol == noSymbol) return std::nullopt;
  for (unsigned level = 0; level < levels; ++level) {
    const std::optional<std::vector<unsigned>> held = heldFor(level);
    // Without an AltGr key, symbols on the third level are never offered.
    if (!held) continue;
    // The map is ordered by key code, so the first is the lowest.
    for (const auto& [at, printed] : printed_)
      if (at.second == level && printed == symbol) return Press{at.first, level, *held};
  }
  return std::nullopt;
}
