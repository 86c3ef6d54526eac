#pragma once

#include "platform/input/layout_keys.h"

#include <optional>
#include <vector>

// Pressing X key codes through XTest: the modifiers go down in order, the key
// is pressed and released, and the modifiers come up in reverse order.
namespace XKeys {

// Key codes of the modifiers named by Keyboard's flags, in pressing order.
std::vector<unsigned> modifierCodes(unsigned flags);
// The key code that types the given key symbol on the active layout; 0 when none does.
unsigned codeForSymbol(unsigned long keysym);
bool chord(const std::vector<unsigned>& modifiers, unsigned key);
// The server's keymap in its active group; none without an X server.
std::optional<LayoutKeys> layout();

}  // namespace XKeys
