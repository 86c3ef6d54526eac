#pragma once

#include <functional>

struct _XDisplay;

// Our own connection to the X server for synthetic input, opened on first use
// and kept for the whole run. Calls go through `with`, one at a time.
namespace XDisplay {

// Runs fn with the connection; false (fn not run) when there is no X server
// or it lacks the XTEST extension.
bool with(const std::function<void(_XDisplay*)>& fn);
bool available();

}  // namespace XDisplay
