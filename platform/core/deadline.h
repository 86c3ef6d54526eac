#pragma once

#include <chrono>

// Waiting on a descriptor until a moment on the steady clock, as the
// programs we start and the ping socket are waited for.
namespace Deadline {

using Clock = std::chrono::steady_clock;

// The moment `seconds` from `from`.
Clock::time_point after(Clock::time_point from, double seconds);
// Milliseconds until `deadline` for poll(), 0 once it has passed. Rounded
// up, so that the last part of a millisecond is no busy wait.
int millisLeft(Clock::time_point deadline);
// Whether `fd` has something to read (or its end) before `deadline`; false
// once the deadline has passed or poll() fails. A signal does not end the wait.
bool readable(int fd, Clock::time_point deadline);

}  // namespace Deadline
