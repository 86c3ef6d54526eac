/*
 * Turns the asynchronous PulseAudio client into blocking calls: the loop is turned by hand on the
 * calling thread, so callbacks run inside connect() or finish(). The deadline is fixed in the
 * constructor and shared by the waits, so time spent connecting is taken from the operations that
 * follow. connect() has to succeed before an operation is started on context().
 */
#include "platform/pulse/session.h"

#include <pulse/pulseaudio.h>

PulseSession::PulseSession(double timeoutSeconds)
    : deadline_(std::chrono::steady_clock::now() +
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(timeoutSeconds))),
      loop_(pa_mainloop_new()) {
  if (loop_) context_ = pa_context_new(pa_mainloop_get_api(loop_), "Zantovel");
}

PulseSession::~PulseSession() {
  // The context goes before the loop, whose API it was made from and still uses.
  if (context_) {
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
  if (loop_) pa_mainloop_free(loop_);
}

bool PulseSession::connect() {
  if (!context_) return false;
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
  bool ready = false;
  runUntil([&] {
    const pa_context_state_t state = pa_context_get_state(context_);
    ready = state == PA_CONTEXT_READY;
    return ready || !PA_CONTEXT_IS_GOOD(state);
  });
  return ready;
}

bool PulseSession::finish(pa_operation* operation) {
  if (!operation) return false;
  const bool done = runUntil([&] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
  // Cancelled so that its callback cannot write to the caller's locals after this returns.
  if (!done) pa_operation_cancel(operation);
  pa_operation_unref(operation);
  return done;
}

bool PulseSession::runUntil(const std::function<bool()>& done) {
  while (!done()) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
        deadline_ - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (pa_mainloop_prepare(loop_, static_cast<int>(left.count())) < 0) return false;
    if (pa_mainloop_poll(loop_) < 0) return false;
    if (pa_mainloop_dispatch(loop_) < 0) return false;
  }
  return true;
}
