#pragma once

#include <functional>

// Serves the main thread's events until `done` holds or `seconds` pass;
// returns whether it holds.
bool spinUntil(const std::function<bool()>& done, double seconds = 10);
