#pragma once

#include <optional>

// Which process owns the window that gets the keyboard's input on our X
// server (the focus window, or the one under the pointer when the focus
// follows it), read from the window's _NET_WM_PID.
namespace XFocus {

std::optional<long> processId();

}  // namespace XFocus
