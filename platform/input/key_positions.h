#pragma once

#include <QtGlobal>

#include <optional>
#include <span>

// The keys of an ANSI keyboard, named by the virtual key codes of its
// positions (0 is the key left of S, 36 Return …), and the X key codes of the
// same positions: whatever the active layout prints on a key, it is the key
// at that place that is pressed and recognised.
namespace KeyPositions {

std::optional<unsigned> xKeyCode(quint16 ansiCode);
std::optional<quint16> ansiCode(unsigned xKeyCode);

// A modifier by its flag of Keyboard, the key symbol it types and the X key
// code of its left key.
struct Modifier {
  unsigned flag;
  unsigned long symbol;
  unsigned xKeyCode;
};
// The modifiers in the order they are pressed (and released in reverse).
std::span<const Modifier> modifiers();

}  // namespace KeyPositions
