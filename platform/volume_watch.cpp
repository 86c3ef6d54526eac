/*
 * Keeps the last reading of one output in state_, fed by a libpulse loop thread and handed to
 * readers on other threads. The first read() connects; once the connection is ready, and after
 * each relevant server event, a query goes out and its answer wakes the readers. The loop's lock
 * guards the context and the queries, while lock_ guards the link, the freshness flag and the
 * reading. Where both are needed, the loop's lock is taken first.
 */
#include "platform/volume_watch.h"

#include "platform/pulse_levels.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstdint>
#include <map>

VolumeWatch& VolumeWatch::of(const QByteArray& sink) {
  // Never destroyed: the push tick may still read while the program exits.
  static auto* lock = new std::mutex;
  static auto* watches = new std::map<QByteArray, std::unique_ptr<VolumeWatch>>;
  std::lock_guard guard(*lock);
  // A new key gets an empty pointer, filled while the lock is held, so simultaneous first callers
  // share one watch.
  std::unique_ptr<VolumeWatch>& watch = (*watches)[sink];
  if (!watch) watch = std::make_unique<VolumeWatch>(sink);
  return *watch;
}

// Starts the loop thread but opens no connection. If the loop cannot start, loop_ stays null, and
// then read() returns none and refresh() does nothing.
VolumeWatch::VolumeWatch(QByteArray sink)
    : sink_(sink.isEmpty() ? QByteArrayLiteral("@DEFAULT_SINK@") : std::move(sink)),
      loop_(pa_threaded_mainloop_new()) {
  if (!loop_) return;
  pa_threaded_mainloop_set_name(loop_, "zantovel.sound");
  if (pa_threaded_mainloop_start(loop_) < 0) {
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
  }
}

VolumeWatch::~VolumeWatch() {
  if (!loop_) return;
  pa_threaded_mainloop_lock(loop_);
  if (context_) {
    // Disconnecting changes the context's state, so the callbacks are removed first to keep it
    // from calling back into this object.
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_set_subscribe_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
  }
  // Stopping waits for the loop's thread to end, and that thread may need this lock to get there.
  pa_threaded_mainloop_unlock(loop_);
  pa_threaded_mainloop_stop(loop_);
  pa_threaded_mainloop_free(loop_);
}

std::optional<Volume::State> VolumeWatch::read(double seconds) {
  if (!loop_) return std::nullopt;
  // Taken before connecting, so that time counts too: with a limit of 0.5 s, a connect() that
  // takes 0.1 s leaves 0.4 s for the wait.
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(seconds));
  std::unique_lock guard(lock_);
  if (link_ == Link::down) {
    // The loop's lock is never taken while holding ours: its callbacks take ours.
    guard.unlock();
    pa_threaded_mainloop_lock(loop_);
    connect();
    pa_threaded_mainloop_unlock(loop_);
    guard.lock();
  }
  // A link that goes down ends the wait early, so a refused connection does not use up the time
  // limit.
  changed_.wait_until(guard, deadline, [&] { return link_ == Link::down || (link_ == Link::up && fresh_); });
  // After a timeout state_ may still hold the reading from before the change; it is withheld, not
  // returned as current.
  if (link_ != Link::up || !fresh_) return std::nullopt;
  return state_;
}

void VolumeWatch::refresh() {
  if (!loop_) return;
  pa_threaded_mainloop_lock(loop_);
  bool up = false;
  {
    std::lock_guard guard(lock_);
    // The link changes only under the loop's lock, held here, so the answer stays true after lock_
    // is released for query(), which takes it itself. A link that is not up needs no query:
    // onState() sends one when it is ready.
    up = link_ == Link::up;
  }
  if (up) query();
  pa_threaded_mainloop_unlock(loop_);
}

void VolumeWatch::connect() {
  {
    std::lock_guard guard(lock_);
    if (link_ != Link::down) return;  // another reader got here first
  }
  if (context_) {
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_set_subscribe_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
  // Comes after the disconnect, because operations of the old context may hold pointers into this
  // list until then.
  queries_.clear();
  context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Zantovel");
  if (!context_) return;
  pa_context_set_state_callback(context_, &VolumeWatch::onState, this);
  pa_context_set_subscribe_callback(
      context_,
      [](pa_context* context, pa_subscription_event_type_t event, std::uint32_t, void* self) {
        auto* watch = static_cast<VolumeWatch*>(self);
        // The event also carries what happened, in other bits: a changed server arrives as 0x17,
        // and the mask leaves 0x7, the server facility.
        const unsigned kind = event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        // Any output may be the one watched (or become the default); a server
        // event names a change of the default output.
        if (context == watch->context_ && (kind == PA_SUBSCRIPTION_EVENT_SINK || kind == PA_SUBSCRIPTION_EVENT_SERVER))
          watch->query();
      },
      this);
  // Set before the connection starts, so that a failure reported during the call is not
  // overwritten with connecting.
  setLink(Link::connecting);
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) drop();
}

// Forgets the reading and wakes the readers, but leaves the context in place; the next connect()
// or the destructor releases it.
void VolumeWatch::drop() {
  std::lock_guard guard(lock_);
  state_.reset();
  fresh_ = false;
  link_ = Link::down;
  changed_.notify_all();
}

void VolumeWatch::onState(pa_context* context, void* self) {
  auto* watch = static_cast<VolumeWatch*>(self);
  if (context != watch->context_) return;
  const pa_context_state_t state = pa_context_get_state(context);
  if (state == PA_CONTEXT_READY) {
    const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER);
    // Subscribing precedes the first query, so a change made after that query's answer still
    // arrives as an event.
    if (pa_operation* op = pa_context_subscribe(context, mask, nullptr, nullptr)) pa_operation_unref(op);
    watch->query();
    watch->setLink(Link::up);
  } else if (!PA_CONTEXT_IS_GOOD(state)) {
    watch->drop();
  }
}

void VolumeWatch::query() {
  {
    std::lock_guard guard(lock_);
    fresh_ = false;
  }
  // libpulse keeps the address of this entry until the answer comes; a list does not move its
  // entries when others are added or removed.
  Query& query = queries_.emplace_back(Query{this, std::nullopt});
  const auto done = [](pa_context*, const pa_sink_info* info, int eol, void* user) {
    auto* q = static_cast<Query*>(user);
    // The callback runs once with the output's data and again with a nonzero eol as the end mark;
    // an error brings only the latter, leaving found empty.
    if (eol == 0 && info && !q->found && pa_cvolume_valid(&info->volume))
      q->found = PulseLevels::state(info->volume, info->mute != 0);
    if (eol != 0) q->watch->answered(q);
  };
  pa_operation* op = pa_context_get_sink_info_by_name(context_, sink_.constData(), done, &query);
  if (op) {
    pa_operation_unref(op);
  } else {
    answered(&query);  // the connection is going away; it reports that itself
  }
}

void VolumeWatch::answered(Query* query) {
  // Copied out first, since removing the entry destroys the query.
  const std::optional<Volume::State> found = query->found;
  queries_.remove_if([query](const Query& q) { return &q == query; });
  // Only the answer to the latest change counts as fresh.
  std::lock_guard guard(lock_);
  state_ = found;
  // Two changes in a row leave two queries: the first answer finds one still listed and stays
  // stale, the second empties the list and counts as fresh.
  fresh_ = queries_.empty();
  changed_.notify_all();
}

void VolumeWatch::setLink(Link link) {
  std::lock_guard guard(lock_);
  link_ = link;
  changed_.notify_all();
}
