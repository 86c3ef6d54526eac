#pragma once

#include "platform/core/main_queue.h"

#include <QEventLoop>

#include <functional>
#include <memory>
#include <optional>

// Waits on the main thread for work done elsewhere without blocking it:
// `start` begins the work and hands its result, once, to the function it is
// given (on any thread); meanwhile the main thread keeps serving its events
// and the phones' tasks, but no user input, so the window that waits takes
// no second click. Main thread only, and never from inside a Main task (the
// result travels as one, and tasks wait while one runs). None when the
// program quits meanwhile.
template <class T>
std::optional<T> waitServing(const std::function<void(std::function<void(T)> finished)>& start) {
  // Touched on the main thread only; the worker holds it without using it.
  struct Wait {
    std::optional<T> result;
    QEventLoop* loop = nullptr;
  };
  auto wait = std::make_shared<Wait>();
  start([wait](T result) {
    Main::async([wait, result = std::move(result)]() mutable {
      wait->result = std::move(result);
      if (wait->loop) wait->loop->quit();
    });
  });
  if (!wait->result) {
    QEventLoop loop;
    wait->loop = &loop;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    wait->loop = nullptr;
  }
  return std::move(wait->result);
}
