/*
 * Chains single-shot timers, each callback starting the next with one turn fewer, until the last
 * sets the flag. The pending timer shares ownership of the flag, so the caller may drop it early.
 */
#include "tests/support/timer_turns.h"

#include <QTimer>

#include <cmath>

namespace {

void turn(int left, int ms, std::shared_ptr<std::atomic<bool>> passed) {
  if (left == 0) {
    *passed = true;
    return;
  }
  QTimer::singleShot(ms, Qt::PreciseTimer, [left, ms, passed] { turn(left - 1, ms, passed); });
}

}  // namespace

std::shared_ptr<std::atomic<bool>> afterTurns(int turns, double seconds) {
  auto passed = std::make_shared<std::atomic<bool>>(false);
  turn(turns, static_cast<int>(std::lround(seconds * 1000)), passed);
  return passed;
}
