#pragma once

#include "platform/core/task_loop.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class QTimer;

// A repeating timer on a SerialQueue; cancelled when destroyed. It must not
// outlive its queue.
class RepeatingTimer final {
public:
  RepeatingTimer(TaskLoop& loop, double seconds, std::function<void()> fn);
  ~RepeatingTimer();
  RepeatingTimer(const RepeatingTimer&) = delete;
  RepeatingTimer& operator=(const RepeatingTimer&) = delete;

  // Any thread. No further run starts once this returns.
  void cancel();

private:
  struct State {
    std::atomic<bool> live{true};
    QTimer* timer = nullptr;  // only touched on the queue
  };
  TaskLoop& loop_;
  std::shared_ptr<State> state_;
};

// A named serial queue: one thread with its own event loop; tasks run one after
// another in the order they were queued. The thread starts with the first
// task, so a queue that is never used costs no thread.
class SerialQueue final {
public:
  explicit SerialQueue(QString label);
  // Lets the running task finish; tasks still waiting are dropped.
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  const QString& label() const { return label_; }
  bool isCurrent() const {
    const TaskLoop* started = loop_.load(std::memory_order_acquire);
    return started && started->isCurrent();
  }

  void async(std::function<void()> fn) { loop().post(std::move(fn)); }
  void asyncAfter(double seconds, std::function<void()> fn) { loop().postAfter(seconds, std::move(fn)); }
  // Waits for fn and hands back its result; runs inline when already on the queue.
  template <class F>
  auto sync(F&& fn) {
    return loop().call(std::forward<F>(fn));
  }
  std::unique_ptr<RepeatingTimer> every(double seconds, std::function<void()> fn) {
    return std::make_unique<RepeatingTimer>(loop(), seconds, std::move(fn));
  }

  // Lives on the queue's thread: the parent of QObjects whose signals must
  // arrive on the queue (D-Bus adaptors, sockets).
  QObject* context() const { return &loop(); }

private:
  class Thread;
  TaskLoop& loop() const;

  QString label_;
  mutable std::once_flag started_;
  mutable std::unique_ptr<Thread> thread_;
  mutable std::atomic<TaskLoop*> loop_{nullptr};
};
