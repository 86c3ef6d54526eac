#pragma once

#include "platform/secret/credentials.h"

#include <QString>

#include <functional>
#include <memory>

// The calls to the credential store that may bring up its prompt (an unlock,
// a store), one after another on a worker of the lane's own, so the user
// never sees two prompts at once and no caller waits for one unless it wants
// to. The worker outlives the lane while a prompt is up; it holds only the
// store and the lane's state.
class PromptLane final {
public:
  using Unlock = Credentials::Unlock;

  explicit PromptLane(std::shared_ptr<Credentials> credentials);
  PromptLane(const PromptLane&) = delete;
  PromptLane& operator=(const PromptLane&) = delete;

  // Asks the store to unlock the account's locked items; returns at once, and
  // `done` gets the outcome on the lane's worker. An ask for an account whose
  // unlock waits or is up joins it and shares its outcome; an account that
  // is no longer locked when its turn comes answers `opened` without a
  // prompt. Once the user refused a prompt, every ask answers `refused` at
  // once for the rest of the lane's life; a failed one is asked again.
  void unlock(const QString& account, std::function<void(Unlock)> done);
  // Runs `job` in its turn (a store or a move); returns at once.
  void run(std::function<void(Credentials&)> job);
  // Whether the user refused a prompt.
  bool refused() const;

private:
  struct State;
  // With the state's lock held: a worker takes the turns, unless one does.
  void serve();
  static void work(std::shared_ptr<State> state);

  const std::shared_ptr<State> state_;
};
