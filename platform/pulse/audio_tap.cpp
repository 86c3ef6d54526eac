/*
 * Records what an audio output is playing, as mono float samples handed to a callback. A thread of
 * its own runs the libpulse loop, and each answer starts the next step: context ready, output name
 * (asked of the server where none is given), its monitor source, then a record stream. The opener
 * blocks until the stream is ready, a step fails or its time is up. A tap that has ended does not
 * start again.
 */
#include "platform/pulse/audio_tap.h"

#include <pulse/pulseaudio.h>

#include <atomic>
#include <chrono>
#include <semaphore>
#include <string>
#include <thread>

namespace {

// At 4 bytes a sample this is 1024 samples, about 21 ms at 48000 Hz.
constexpr uint32_t kFragmentBytes = 4096;

// The sample callback runs on the tap's thread, so it must not destroy the tap: the destructor
// would join the thread it is running on.
class PulseTap final : public AudioTap {
public:
  PulseTap(Samples samples, Where where) : samples_(std::move(samples)), where_(std::move(where)) {}

  ~PulseTap() override {
    // Set before the wakeup, so that the loop finds it when its blocking iterate returns. The loop
    // is freed only after the join, as the thread uses it to the end.
    quit_ = true;
    if (loop_) pa_mainloop_wakeup(loop_);
    if (thread_.joinable()) thread_.join();
    if (loop_) pa_mainloop_free(loop_);
  }

  bool ended() const override { return ended_; }

  bool begin(double seconds) {
    loop_ = pa_mainloop_new();
    if (!loop_) return false;
    thread_ = std::thread([this] { run(); });
    // The outcome is read only once the semaphore is taken; running out of time counts as failure.
    return opened_.try_acquire_for(std::chrono::duration<double>(seconds)) && outcome_ == 1;
  }

private:
  // The tap's thread: everything of libpulse happens here.
  void run() {
    context_ = pa_context_new(pa_mainloop_get_api(loop_), "Zantovel");
    if (!context_) return end();
    pa_context_set_state_callback(context_, onContextState, this);
    pa_context_set_subscribe_callback(context_, onServerEvent, this);
    const char* server = where_.server.isEmpty() ? nullptr : where_.server.constData();
    if (pa_context_connect(context_, server, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) end();
    while (!quit_)
      if (pa_mainloop_iterate(loop_, 1, nullptr) < 0) break;
    if (stream_) {
      // Callbacks go first: disconnecting changes the state, which would otherwise be taken for an
      // end of the tap.
      pa_stream_set_read_callback(stream_, nullptr, nullptr);
      pa_stream_set_state_callback(stream_, nullptr, nullptr);
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
    }
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_set_subscribe_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }

  void settle(int outcome) {
    int pending = 0;
    // Only the first outcome counts, so the semaphore is released once. An end() after recording
    // began finds 1 here, not 0, and shows in ended_ alone.
    if (outcome_.compare_exchange_strong(pending, outcome)) opened_.release();
  }

  // Only raises flags; run() frees the stream and context after the callback has returned.
  void end() {
    ended_ = true;
    quit_ = true;
    settle(-1);
  }

  static void unref(pa_operation* operation) {
    if (operation) pa_operation_unref(operation);
  }

  static void onContextState(pa_context* context, void* user) {
    auto* self = static_cast<PulseTap*>(user);
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY) {
      // Only a tap without a named output subscribes, so a change of default does not end one that
      // was given its sink.
      if (self->where_.sink.isEmpty()) {
        unref(pa_context_get_server_info(context, onServerInfo, self));
        unref(pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr));
      } else {
        self->findSink(self->where_.sink.toStdString());
      }
    } else if (!PA_CONTEXT_IS_GOOD(state)) {
      self->end();
    }
  }

  // The first answer names the output to follow; a later one that names
  // another default output ends the tap.
  static void onServerInfo(pa_context*, const pa_server_info* info, void* user) {
    auto* self = static_cast<PulseTap*>(user);
    const std::string name = info && info->default_sink_name ? info->default_sink_name : "";
    if (self->sink_.empty()) {
      if (name.empty()) return self->end();
      self->sink_ = name;
      self->findSink(name);
    } else if (name != self->sink_) {
      self->end();
    }
  }

  static void onServerEvent(pa_context* context, pa_subscription_event_type_t type, uint32_t, void* user) {
    auto* self = static_cast<PulseTap*>(user);
    // Until the first answer has set sink_ there is nothing to compare a new default with.
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SERVER || self->sink_.empty()) return;
    unref(pa_context_get_server_info(context, onServerInfo, self));
  }

  void findSink(const std::string& name) {
    sink_ = name;
    pa_operation* operation = pa_context_get_sink_info_by_name(context_, name.c_str(), onSinkInfo, this);
    if (!operation) return end();
    pa_operation_unref(operation);
  }

  static void onSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* user) {
    auto* self = static_cast<PulseTap*>(user);
    // The list's closing call (eol 1) comes after the entry has already made the stream, and stops
    // here.
    if (self->stream_ || self->ended_) return;
    if (eol != 0 || !info || !info->monitor_source_name) return self->end();
    self->record(info->monitor_source_name);
  }

  void record(const char* monitor) {
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, 48000, 1};
    stream_ = pa_stream_new(context_, "Zantovel spectrum", &spec, nullptr);
    if (!stream_) return end();
    pa_stream_set_state_callback(stream_, onStreamState, this);
    pa_stream_set_read_callback(stream_, onRead, this);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(-1);
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    // The one field that matters for recording; -1 leaves the others to the server.
    attr.fragsize = kFragmentBytes;
    // Without DONT_MOVE the server moves the stream onto the default source,
    // a microphone, when the output goes away.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(stream_, monitor, &attr, flags) < 0) end();
  }

  static void onStreamState(pa_stream* stream, void* user) {
    auto* self = static_cast<PulseTap*>(user);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_READY) self->settle(1);
    else if (!PA_STREAM_IS_GOOD(state)) self->end();
  }

  static void onRead(pa_stream* stream, size_t, void* user) {
    auto* self = static_cast<PulseTap*>(user);
    while (pa_stream_readable_size(stream) > 0) {
      const void* data = nullptr;
      size_t bytes = 0;
      if (pa_stream_peek(stream, &data, &bytes) < 0) return self->end();
      // Nothing was peeked, so nothing may be dropped.
      if (bytes == 0) return;
      // A hole (no data) is dropped like a fragment.
      if (data && bytes >= sizeof(float) && !self->quit_)
        self->samples_(static_cast<const float*>(data), bytes / sizeof(float));
      // Until the drop, peek returns the same fragment; the samples are not valid after it.
      pa_stream_drop(stream);
    }
  }

  const Samples samples_;
  const Where where_;
  pa_mainloop* loop_ = nullptr;
  std::thread thread_;
  std::atomic<bool> quit_{false};
  std::atomic<bool> ended_{false};
  std::atomic<int> outcome_{0};  // 1 recording, -1 failed
  std::binary_semaphore opened_{0};
  // Only on the tap's thread.
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  std::string sink_;
};

}  // namespace

std::unique_ptr<AudioTap> AudioTap::open(Samples samples, Where where, double seconds) {
  auto tap = std::make_unique<PulseTap>(std::move(samples), std::move(where));
  // Dropping the failed tap here joins its thread before null is returned.
  if (!tap->begin(seconds)) return nullptr;
  return tap;
}
