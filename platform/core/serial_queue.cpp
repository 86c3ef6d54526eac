#include "platform/core/serial_queue.h"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <semaphore>

RepeatingTimer::RepeatingTimer(TaskLoop& loop, double seconds, std::function<void()> fn)
    : loop_(loop), state_(std::make_shared<State>()) {
  const int ms = std::max(1, static_cast<int>(std::lround(seconds * 1000)));
  loop_.post([&loop = loop_, state = state_, ms, fn = std::move(fn)] {
    if (!state->live) return;
    state->timer = new QTimer(&loop);
    state->timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(state->timer, &QTimer::timeout, &loop, [&loop, state, fn] {
      // Each run goes through the queue like any other task, so it never
      // overlaps one that is paused in a nested event loop.
      loop.post([state, fn] {
        if (state->live) fn();
      });
    });
    state->timer->start(ms);
  });
}

RepeatingTimer::~RepeatingTimer() { cancel(); }

void RepeatingTimer::cancel() {
  if (!state_->live.exchange(false)) return;
  loop_.post([state = state_] {
    delete state->timer;
    state->timer = nullptr;
  });
}

// Builds the loop on its own thread, so that everything it owns lives there,
// and ends by saying so through a semaphore: Qt's own join is invisible to
// ThreadSanitizer.
class SerialQueue::Thread final : public QThread {
public:
  explicit Thread(const QString& label) { setObjectName(label); }

  TaskLoop* startLoop() {
    start();
    ready_.acquire();
    return loop_;
  }
  void stop() {
    loop_->post([this] { quit(); });
    ended_.acquire();
    wait();
  }

private:
  void run() override {
    auto loop = std::make_unique<TaskLoop>();
    loop->setObjectName(objectName());
    loop_ = loop.get();
    ready_.release();
    exec();
    loop.reset();  // pending tasks and the loop's children go here, on this thread
    ended_.release();
  }

  TaskLoop* loop_ = nullptr;
  std::binary_semaphore ready_{0}, ended_{0};
};

SerialQueue::SerialQueue(QString label) : label_(std::move(label)) {}

SerialQueue::~SerialQueue() {
  if (thread_) thread_->stop();
}

TaskLoop& SerialQueue::loop() const {
  std::call_once(started_, [this] {
    thread_ = std::make_unique<Thread>(label_);
    loop_.store(thread_->startLoop(), std::memory_order_release);
  });
  return *loop_.load(std::memory_order_acquire);
}
