/*
 * Turns a fixed end moment into poll() timeouts.
 */
#include "platform/core/deadline.h"

#include <cerrno>

#include <poll.h>

Deadline::Clock::time_point Deadline::after(Clock::time_point from, double seconds) {
  return from + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

int Deadline::millisLeft(Clock::time_point deadline) {
  // With 0.3 ms left this gives 1, where truncation would give 0 and make poll() spin.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

bool Deadline::readable(int fd, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, millisLeft(deadline));
    // The time left is computed anew, so repeated signals cannot stretch the wait.
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0;
  }
}
