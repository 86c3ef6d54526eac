#include "platform/pulse/volume_watch.h"

#include "platform/pulse/levels.h"

#include <pulse/pulseaudio.h>

#include <atomic>
#include <chrono>
#include <map>
#include <pthread.h>

namespace {

// Level changes the program made itself, counted for every watch.
std::atomic<std::uint64_t> g_ours{0};

}  // namespace

void VolumeWatch::changedHere() { g_ours.fetch_add(1); }

VolumeWatch& VolumeWatch::of(const QByteArray& sink) {
  // Never destroyed: the push tick may still read while the program exits.
  static auto* lock = new std::mutex;
  static auto* watches = new std::map<QByteArray, std::unique_ptr<VolumeWatch>>;
  std::lock_guard guard(*lock);
  std::unique_ptr<VolumeWatch>& watch = (*watches)[sink];
  if (!watch) watch = std::make_unique<VolumeWatch>(sink);
  return *watch;
}

VolumeWatch::VolumeWatch(QByteArray sink)
    : sink_(sink.isEmpty() ? QByteArrayLiteral("@DEFAULT_SINK@") : std::move(sink)), loop_(pa_mainloop_new()) {
  if (loop_) thread_ = std::thread([this] { run(); });
}

VolumeWatch::~VolumeWatch() {
  if (!loop_) return;
  {
    std::lock_guard guard(lock_);
    quit_ = true;
  }
  pa_mainloop_wakeup(loop_);
  thread_.join();
  // The loop's thread has ended: nothing else touches the connection now.
  release();
  pa_mainloop_free(loop_);
}

void VolumeWatch::run() {
  pthread_setname_np(pthread_self(), "zantovel.sound");
  for (;;) {
    std::vector<void (*)(VolumeWatch&)> work;
    {
      std::lock_guard guard(lock_);
      if (quit_) return;
      work.swap(work_);
    }
    for (const auto step : work) step(*this);
    if (pa_mainloop_iterate(loop_, 1, nullptr) < 0) return;
  }
}

std::optional<Volume::State> VolumeWatch::read(double seconds) {
  if (!loop_) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(seconds));
  std::unique_lock guard(lock_);
  if (current()) return state_;
  const bool connecting = link_ == Link::down;
  if (connecting) link_ = Link::connecting;
  // Only an answer asked for after this reading began counts: an earlier one
  // may predate the report or the change of our own that makes it ask.
  fresh_ = false;
  guard.unlock();
  if (connecting)
    onLoop([](VolumeWatch& watch) { watch.connect(); });
  else
    onLoop([](VolumeWatch& watch) { watch.askAgain(); });
  guard.lock();
  changed_.wait_until(guard, deadline, [&] { return link_ == Link::down || (link_ == Link::up && fresh_); });
  if (link_ != Link::up || !fresh_) return std::nullopt;
  return state_;
}

// The last answer still holds: no question is on its way, and neither a
// report of the server nor a change of our own came after it was asked.
bool VolumeWatch::current() const {
  return link_ == Link::up && subscribed_ && fresh_ && state_ && reports_ == askedReports_ &&
         g_ours.load() == askedOurs_;
}

std::uint64_t VolumeWatch::asked() {
  std::lock_guard guard(lock_);
  return asked_;
}

void VolumeWatch::askAgain() {
  {
    std::lock_guard guard(lock_);
    if (link_ != Link::up) return;  // the connection asks once it is ready
  }
  query();
}

void VolumeWatch::onLoop(void (*work)(VolumeWatch&)) {
  // The connection and its queries are touched on the loop's thread alone.
  {
    std::lock_guard guard(lock_);
    work_.push_back(work);
  }
  pa_mainloop_wakeup(loop_);
}

void VolumeWatch::release() {
  if (!context_) return;
  pa_context_set_state_callback(context_, nullptr, nullptr);
  pa_context_disconnect(context_);
  pa_context_unref(context_);
  context_ = nullptr;
}

void VolumeWatch::connect() {
  release();
  queries_.clear();
  {
    std::lock_guard guard(lock_);
    subscribed_ = false;
  }
  context_ = pa_context_new(pa_mainloop_get_api(loop_), "Zantovel");
  if (!context_) {
    drop();
    return;
  }
  pa_context_set_state_callback(context_, &VolumeWatch::onState, this);
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) drop();
}

void VolumeWatch::drop() {
  std::lock_guard guard(lock_);
  state_.reset();
  fresh_ = false;
  subscribed_ = false;
  link_ = Link::down;
  changed_.notify_all();
}

void VolumeWatch::onState(pa_context* context, void* self) {
  auto* watch = static_cast<VolumeWatch*>(self);
  if (context != watch->context_) return;
  const pa_context_state_t state = pa_context_get_state(context);
  if (state == PA_CONTEXT_READY) {
    // Asked before the first question, so no change after its answer goes
    // unreported.
    pa_context_set_subscribe_callback(
        context,
        [](pa_context* c, pa_subscription_event_type_t type, std::uint32_t index, void* self) {
          onEvent(c, int(type), index, self);
        },
        watch);
    if (pa_operation* op = pa_context_subscribe(
            context, pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER),
            &VolumeWatch::onSubscribed, watch))
      pa_operation_unref(op);
    watch->query();
    watch->setLink(Link::up);
  } else if (!PA_CONTEXT_IS_GOOD(state)) {
    watch->drop();
  }
}

void VolumeWatch::onSubscribed(pa_context* context, int success, void* self) {
  auto* watch = static_cast<VolumeWatch*>(self);
  if (context != watch->context_ || !success) return;
  std::lock_guard guard(watch->lock_);
  watch->subscribed_ = true;
}

// Any change of an output or of the default: the next reading asks.
void VolumeWatch::onEvent(pa_context* context, int, std::uint32_t, void* self) {
  auto* watch = static_cast<VolumeWatch*>(self);
  if (context != watch->context_) return;
  std::lock_guard guard(watch->lock_);
  ++watch->reports_;
}

void VolumeWatch::query() {
  {
    std::lock_guard guard(lock_);
    fresh_ = false;
    ++asked_;
    askedReports_ = reports_;
    askedOurs_ = g_ours.load();
  }
  Query& query = queries_.emplace_back(Query{this, std::nullopt});
  const auto done = [](pa_context*, const pa_sink_info* info, int eol, void* user) {
    auto* q = static_cast<Query*>(user);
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
  const std::optional<Volume::State> found = query->found;
  queries_.remove_if([query](const Query& q) { return &q == query; });
  // Only the answer to the latest question counts as fresh.
  std::lock_guard guard(lock_);
  state_ = found;
  fresh_ = queries_.empty();
  changed_.notify_all();
}

void VolumeWatch::setLink(Link link) {
  std::lock_guard guard(lock_);
  link_ = link;
  changed_.notify_all();
}
