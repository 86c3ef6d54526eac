/*
 * Names the state files whose interrupted writes are cleared at start, each with its folder.
 */
#include "app/leftovers.h"

#include "platform/core/files.h"

namespace {

constexpr Leftovers::StateFileName kNames[] = {
    {Files::kMain, "programs.json"},
    {Files::kMain, "computer.id"},
    {Files::kMain, "widgets.txt"},
    {Files::kMain, "sources.json"},
    {Files::kMain, "language.txt"},
    {Files::kMain, "remote-desktop-token.txt"},
    {Files::kMain, "autostart-written"},
    {Files::kBluetooth, "tokens.json"},
};

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const Leftovers::StateFileName> Leftovers::stateFileNames() { return kNames; }
