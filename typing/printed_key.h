#pragma once

#include <QString>

#include <optional>

class Keyboard;

// Keys of the key table named by what they print: a letter, digit or symbol
// is the key that prints it in the layout in use (in its active group, with
// Shift or AltGr only where the layout has it on that level), so that undo
// is Ctrl+Z on every layout. Keys that print nothing, and printing ones the
// layout lacks (a Latin letter on a Cyrillic layout, where the desktops match
// shortcuts by the key's place too), are the keys at their ANSI places.
// Main thread.
namespace PrintedKey {

// Presses the named key with the modifiers (Keyboard's flags); false for a
// name outside the table or when nothing could be sent.
bool press(Keyboard& keyboard, const QString& name, unsigned flags);

// The name for the key with the X key code, pressed with or without Shift,
// such that pressing that name gives this key again: what the key prints
// with the Shift held (a letter in lower case), else plain, else its place's
// name. None for a modifier key and for a key whose print has no name and
// whose place's name is another key on this layout (ü on a German layout).
std::optional<QString> name(Keyboard& keyboard, unsigned xKeyCode, bool shift);

}  // namespace PrintedKey
