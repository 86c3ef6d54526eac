#pragma once

#include <QUuid>

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

// The actions phones ask of this computer on their way to the main thread.
// Each phone has a line of at most kLineLimit actions, run in the order they
// came; the lines take turns (round robin), one action each, so a phone's
// flood holds up another phone's text by a few actions at most, and what
// waits is bounded. Offered on the link's queue, run on the main thread
// through `post`, one at a time; the lock guards the lines only and is never
// held while an action runs. Hold it in a shared_ptr: what it posts holds it
// without owning it.
class DeskTurns final : public std::enable_shared_from_this<DeskTurns> {
public:
  static constexpr std::size_t kLineLimit = 64;
  using Action = std::function<void()>;
  using Post = std::function<void(std::function<void()> task)>;

  explicit DeskTurns(Post post, std::size_t lineLimit = kLineLimit) : post_(std::move(post)), lineLimit_(lineLimit) {}
  DeskTurns(const DeskTurns&) = delete;
  DeskTurns& operator=(const DeskTurns&) = delete;

  // False when the phone's line is full: the action is dropped.
  bool offer(const QUuid& phone, Action action);
  // Drops what waits for a phone that has gone; an action that runs goes on.
  void forget(const QUuid& phone);
  std::size_t waiting(const QUuid& phone) const;

private:
  // Main thread: the next phone's next action.
  void runNext();
  void postNext();

  const Post post_;
  const std::size_t lineLimit_;
  mutable std::mutex lock_;
  std::map<QUuid, std::deque<Action>> lines_;
  std::deque<QUuid> turns_;  // the phones with a waiting action, next first
  bool posted_ = false;      // a runNext is on its way to the main thread
};
