#pragma once

#include <QString>

// Starting the program when the user logs in: an XDG autostart entry.
namespace LoginItem {

// $XDG_CONFIG_HOME/autostart/zantovel.desktop (XDG_CONFIG_HOME defaults to ~/.config).
QString entryPath();
bool registered();
// Writes the entry that starts `executable`; false when it cannot be written.
bool registerProgram(const QString& executable);
// The entry's text: it runs `executable`, quoted by the Desktop Entry rules,
// only while that file is there (TryExec), and names the installed icon
// "zantovel".
QByteArray entry(const QString& executable);

// Writes the entry only the first time: a note in the "Zantovel" folder
// remembers that it was written (or found), so an entry the user removed or
// turned off (Hidden=true) stays as the user left it. True when it wrote one.
bool registerOnce(const QString& executable);
// The note's path.
QString notePath();

}  // namespace LoginItem
