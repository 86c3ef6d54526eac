#pragma once

#include <QString>

// The keymap of the X server in DISPLAY, set with setxkbmap and read back
// with xkbcomp. An X server keeps a keymap it was given only while a client
// stays connected (when the last one leaves it goes back to its own): the
// test program's own connection keeps it.
namespace XKeymap {

// setxkbmap -layout … -variant … with only the given options; false when
// setxkbmap failed.
bool set(const QString& layouts, const QString& variants = {}, const QString& options = {});
// The symbol on the first level of the first group of the key with the XKB
// name ("AB01") in the server's keymap; empty when it cannot be read.
QString firstSymbol(const QString& key);

}  // namespace XKeymap
