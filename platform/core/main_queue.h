#pragma once

#include "platform/core/task_loop.h"

#include <functional>

// Hops to the main thread, where the UI and every action on this computer run.
// Needs the application object; tasks run one after another in arrival order.
namespace Main {

TaskLoop& loop();

inline bool isCurrent() { return loop().isCurrent(); }
inline void async(std::function<void()> fn) { loop().post(std::move(fn)); }
inline void asyncAfter(double seconds, std::function<void()> fn) {
  loop().postAfter(seconds, std::move(fn));
}
// Waits for fn on the main thread and hands back its result; inline when
// already there. Never call it while the main thread waits for the caller.
template <class F>
auto sync(F&& fn) {
  return loop().call(std::forward<F>(fn));
}

}  // namespace Main
