#pragma once

#include <QString>

// Starting the program when the user logs in: an XDG autostart entry.
namespace LoginItem {

// $XDG_CONFIG_HOME/autostart/zantovel.desktop (XDG_CONFIG_HOME defaults to ~/.config).
QString entryPath();
bool registered();
// Writes the entry that starts `executable`; false when it cannot be written.
bool registerProgram(const QString& executable);
// The entry's text, with `executable` quoted by the Desktop Entry rules.
QByteArray entry(const QString& executable);

}  // namespace LoginItem
