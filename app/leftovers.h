#pragma once

#include <QStringList>

#include <span>

// A write killed between making its new file and renaming it leaves that file
// beside the old one ("programs.json.a1B2c3"); the next start removes them.
namespace Leftovers {

// A state file in one of the two data folders (Files::kMain, kBluetooth).
struct StateFileName {
  const char* folder;
  const char* name;
};
std::span<const StateFileName> stateFileNames();

// Every file the program writes whole, where it keeps it now.
QStringList stateFiles();
// Removes what killed writes left beside each of them. At start, before
// anything writes: a write under way would lose its new file.
void removeAll();

}  // namespace Leftovers
