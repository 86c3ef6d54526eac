#pragma once

#include <QObject>

class QSocketNotifier;

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <semaphore>
#include <type_traits>
#include <utility>

// The engine behind SerialQueue and Main: tasks run one after another on the
// thread this object lives on, in the order they were posted.
//
// Tasks travel through our own locked list, and an eventfd counts them: one
// count per task. The hand-over thus stays visible to ThreadSanitizer (Qt's
// own event queue is not instrumented), and while a task runs the bell is
// switched off, so no other task starts even when the running one spins a
// nested event loop (a modal alert, a pause that keeps the clipboard served).
class TaskLoop final : public QObject {
  Q_OBJECT

public:
  TaskLoop();
  ~TaskLoop() override;

  // Any thread.
  void post(std::function<void()> task);
  void postAfter(double seconds, std::function<void()> task);
  bool isCurrent() const;

  // Runs fn on the loop and waits for it; inline when already on the loop.
  template <class F>
  auto call(F&& fn) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<R>) {
      callBlocking([&] { fn(); });
    } else {
      std::optional<R> result;
      callBlocking([&] { result.emplace(fn()); });
      return std::move(*result);
    }
  }

private:
  void callBlocking(const std::function<void()>& fn);
  void runNext();

  std::mutex lock_;
  std::deque<std::function<void()>> tasks_;
  int bell_;
  QSocketNotifier* notifier_;
};
