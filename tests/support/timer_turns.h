#pragma once

#include <atomic>
#include <memory>

// How a test knows that a stopped repeating timer had its chances to run,
// without sleeping for a time a loaded machine may not honour. Call it on the
// thread whose event loop runs the timer: it starts `turns` single-shot
// timers of `seconds` each there, one after another, each when the one
// before has fired, and the flag it hands back is set when the last one has.
// Qt fires expired timers in the order they expire, so a repeating timer of a
// shorter period on that loop, while it lives, fires before each of them
// however late the loop runs: it fires at least `turns` times before the flag
// is set.
std::shared_ptr<std::atomic<bool>> afterTurns(int turns, double seconds);
