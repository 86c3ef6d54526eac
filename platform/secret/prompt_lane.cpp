/*
 * Queues unlocks and jobs as turns and serves them one at a time on a detached thread, which
 * starts when a turn arrives and ends once the queue is empty. The lane appends under the state's
 * lock; the worker takes turns from the front and runs store calls and callbacks with that lock
 * released. Both share ownership of the state.
 */
#include "platform/secret/prompt_lane.h"

#include "platform/core/own_copy.h"

#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

struct PromptLane::State {
  // An unlock and everyone who waits for it, or a job.
  struct Turn {
    QString account;
    std::vector<std::function<void(Unlock)>> waiting;
    std::function<void(Credentials&)> job;
  };

  explicit State(std::shared_ptr<Credentials> c) : credentials(std::move(c)) {}

  const std::shared_ptr<Credentials> credentials;
  std::mutex lock;
  std::deque<Turn> turns;
  // The unlock now up: the asks that join it while it is.
  std::optional<Turn> up;
  bool working = false;
  // Set when an unlock turn is refused and never cleared; a job's outcome does not touch it.
  bool refused = false;
};

PromptLane::PromptLane(std::shared_ptr<Credentials> credentials)
    : state_(std::make_shared<State>(std::move(credentials))) {}

bool PromptLane::refused() const {
  const std::lock_guard guard(state_->lock);
  return state_->refused;
}

void PromptLane::unlock(const QString& account, std::function<void(Unlock)> done) {
  {
    const std::lock_guard guard(state_->lock);
    if (!state_->refused) {
      // A job's turn has an empty account, so without the job test an ask for an empty account
      // would join it.
      auto joins = [&account](const State::Turn& turn) { return !turn.job && turn.account == account; };
      State::Turn* same = state_->up && joins(*state_->up) ? &*state_->up : nullptr;
      for (auto it = state_->turns.begin(); !same && it != state_->turns.end(); ++it)
        if (joins(*it)) same = &*it;
      if (same) {
        same->waiting.push_back(std::move(done));
        return;
      }
      state_->turns.push_back({ownCopy(account), {}, {}});
      state_->turns.back().waiting.push_back(std::move(done));
      serve();
      return;
    }
  }
  // Runs on the caller's thread, after the lock is released, so the callback may call the lane
  // again.
  done(Unlock::refused);
}

void PromptLane::run(std::function<void(Credentials&)> job) {
  const std::lock_guard guard(state_->lock);
  state_->turns.push_back({QString(), {}, std::move(job)});
  serve();
}

void PromptLane::serve() {
  if (std::exchange(state_->working, true)) return;
  std::thread(work, state_).detach();
}

void PromptLane::work(std::shared_ptr<State> state) {
  for (;;) {
    State::Turn turn;
    bool refused = false;
    {
      const std::lock_guard guard(state->lock);
      if (state->turns.empty()) {
        // Cleared in the same locked section that finds the queue empty: a turn added later sees
        // false and starts a new worker, so none is stranded.
        state->working = false;
        return;
      }
      turn = std::move(state->turns.front());
      state->turns.pop_front();
      refused = state->refused;
      // The waiting list moves to where later asks can join it; the account is copied because the
      // store calls below need it without the lock.
      if (!turn.job) state->up = State::Turn{turn.account, std::move(turn.waiting), {}};
    }
    if (turn.job) {
      turn.job(*state->credentials);
      continue;
    }
    Unlock outcome = Unlock::refused;
    // A turn queued before another one's refusal ends here as refused, without a prompt.
    if (!refused) outcome = state->credentials->locked(turn.account) ? state->credentials->unlock(turn.account)
                                                                     : Unlock::opened;
    std::vector<std::function<void(Unlock)>> waiting;
    {
      const std::lock_guard guard(state->lock);
      if (outcome == Unlock::refused) state->refused = true;
      // Collected only now, so asks that joined during the prompt are answered too: one that
      // joined the first makes two callbacks for one prompt.
      waiting = std::move(state->up->waiting);
      state->up.reset();
    }
    for (const auto& done : waiting) done(outcome);
  }
}
