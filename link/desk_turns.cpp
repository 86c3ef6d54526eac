/*
 * Runs the phones' actions one per posted task. offer() posts a task only when none is pending,
 * and runNext() posts its own successor until no phone waits. posted_, changed under the lock,
 * keeps that chain single.
 */
#include "link/desk_turns.h"

#include <algorithm>

bool DeskTurns::offer(const QUuid& phone, Action action) {
  {
    const std::lock_guard guard(lock_);
    std::deque<Action>& line = lines_[phone];
    if (line.size() >= lineLimit_) return false;
    if (line.empty()) turns_.push_back(phone);
    line.push_back(std::move(action));
    if (std::exchange(posted_, true)) return true;
  }
  postNext();
  return true;
}

void DeskTurns::forget(const QUuid& phone) {
  std::deque<Action> dropped;  // let go of outside the lock
  // Locked after dropped is declared: locals are destroyed in reverse order, so the mutex is
  // released before the actions are.
  const std::lock_guard guard(lock_);
  const auto line = lines_.find(phone);
  if (line == lines_.end()) return;
  dropped.swap(line->second);
  lines_.erase(line);
  turns_.erase(std::remove(turns_.begin(), turns_.end(), phone), turns_.end());
}

std::size_t DeskTurns::waiting(const QUuid& phone) const {
  const std::lock_guard guard(lock_);
  const auto line = lines_.find(phone);
  return line == lines_.end() ? 0 : line->second.size();
}

void DeskTurns::runNext() {
  Action action;
  {
    const std::lock_guard guard(lock_);
    // forget() may have emptied the lines since this task was posted.
    if (turns_.empty()) {
      posted_ = false;
      return;
    }
    const QUuid phone = turns_.front();
    turns_.pop_front();
    std::deque<Action>& line = lines_[phone];
    action = std::move(line.front());
    line.pop_front();
    if (line.empty()) lines_.erase(phone);
    else turns_.push_back(phone);
  }
  action();
  {
    const std::lock_guard guard(lock_);
    // The action or another thread may have offered more meanwhile; posted_ was still true, so
    // that offer left the posting to this call.
    if (turns_.empty()) {
      posted_ = false;
      return;
    }
  }
  // One action per task, so the main thread's other work comes in between.
  postNext();
}

void DeskTurns::postNext() {
  post_([weak = weak_from_this()] {
    if (const auto self = weak.lock()) self->runNext();
  });
}
