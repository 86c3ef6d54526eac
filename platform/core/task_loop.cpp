/*
 * Runs posted functions one at a time on the thread that owns the object. post() fills the list
 * and rings the eventfd, and the notifier answers each ring with runNext(). Delayed and blocking
 * calls are built on post(), so they keep the same order and exclusion.
 */
#include "platform/core/task_loop.h"

#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sys/eventfd.h>
#include <unistd.h>

TaskLoop::TaskLoop() : bell_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK | EFD_SEMAPHORE)) {
  // Without its bell the loop could never run a task.
  if (bell_ < 0) std::abort();
  notifier_ = new QSocketNotifier(bell_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TaskLoop::runNext);
}

TaskLoop::~TaskLoop() {
  // The notifier goes first, so it never watches a closed descriptor.
  delete notifier_;
  close(bell_);
}

void TaskLoop::post(std::function<void()> task) {
  {
    std::lock_guard guard(lock_);
    tasks_.push_back(std::move(task));
  }
  // Rung after the push, so a wakeup finds its task. Three posts make a count of 3, and each read
  // takes off 1.
  eventfd_write(bell_, 1);
}

void TaskLoop::postAfter(double seconds, std::function<void()> task) {
  const int ms = seconds > 0 ? static_cast<int>(std::lround(seconds * 1000)) : 0;
  const auto start = [this, ms](std::function<void()> later) {
    QTimer::singleShot(ms, Qt::PreciseTimer, this,
                       [this, later = std::move(later)]() mutable { post(std::move(later)); });
  };
  // The timer has to be started on the loop's thread: from another thread,
  // hop there first.
  if (isCurrent()) {
    start(std::move(task));
    return;
  }
  post([start, task = std::move(task)]() mutable { start(std::move(task)); });
}

bool TaskLoop::isCurrent() const { return QThread::currentThread() == thread(); }

void TaskLoop::callBlocking(const std::function<void()>& fn) {
  if (isCurrent()) {
    fn();
    return;
  }
  std::binary_semaphore done{0};
  // Capturing by reference works because this frame stays blocked until done is released.
  post([&] {
    fn();
    done.release();
  });
  done.acquire();
}

void TaskLoop::runNext() {
  eventfd_t one = 0;
  if (eventfd_read(bell_, &one) != 0) return;
  std::function<void()> task;
  {
    std::lock_guard guard(lock_);
    if (tasks_.empty()) return;
    task = std::move(tasks_.front());
    tasks_.pop_front();
  }
  notifier_->setEnabled(false);
  task();
  // A count still above zero activates the notifier again, which starts the next task.
  notifier_->setEnabled(true);
}
