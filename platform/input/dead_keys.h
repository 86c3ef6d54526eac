#pragma once

#include <QtGlobal>

#include <vector>

// How a person types a character that the layout reaches only through a
// dead key: the accent's dead key, then the base letter for an accented
// letter (é: dead_acute, e), and for the accent on its own the dead key and
// space, or the dead key twice where space gives another character, as the
// desktops' compose tables have them.
namespace DeadKeys {

// The key symbols that make the character, in order; empty where no dead
// key leads to it. Whether the layout has those keys is the caller's to ask.
std::vector<quint32> sequence(char32_t character);

}  // namespace DeadKeys
