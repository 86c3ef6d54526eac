#pragma once

#include <chrono>
#include <functional>

struct pa_context;
struct pa_mainloop;
struct pa_operation;

// One short connection to the PulseAudio server, driven on the calling thread
// and bounded by a deadline: every wait gives up when the deadline passes.
class PulseSession final {
public:
  explicit PulseSession(double timeoutSeconds);
  ~PulseSession();
  PulseSession(const PulseSession&) = delete;
  PulseSession& operator=(const PulseSession&) = delete;

  // Connects (no autospawn); false when the server is missing or slow.
  bool connect();
  pa_context* context() const { return context_; }
  // Waits for an operation to end and releases it; false on time-out or a null operation.
  bool finish(pa_operation* operation);

private:
  bool runUntil(const std::function<bool()>& done);

  std::chrono::steady_clock::time_point deadline_;
  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
};
