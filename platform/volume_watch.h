#pragma once

#include "platform/volume.h"

#include <QByteArray>

#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <optional>

struct pa_context;
struct pa_threaded_mainloop;

// The level and mute switch of one output, kept up to date over a single
// connection to the sound server that lives as long as the program: the
// server tells it of every change, so a reading costs neither side a new
// connection. When the server goes away the reading is gone at once; the
// next read connects again.
class VolumeWatch final {
public:
  // The watch of one output (empty: the server's default output, followed as
  // it changes). Created on first use and kept for the rest of the run.
  static VolumeWatch& of(const QByteArray& sink);

  explicit VolumeWatch(QByteArray sink);
  ~VolumeWatch();
  VolumeWatch(const VolumeWatch&) = delete;
  VolumeWatch& operator=(const VolumeWatch&) = delete;

  // The current state; waits up to `seconds` while the first answer (after
  // a start, a reconnection or a change) is still on its way. None when the
  // server or the output is missing, or it did not answer in time.
  std::optional<Volume::State> read(double seconds);
  // Asks again at once, after a change made over another connection whose
  // report may not have arrived yet: the next read waits for the answer.
  void refresh();

private:
  enum class Link { down, connecting, up };

  // All of these run on the sound server's loop thread, with its lock held.
  void connect();
  void drop();
  void query();
  static void onState(pa_context* context, void* self);

  void setLink(Link link);

  const QByteArray sink_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;  // the loop's lock guards it
  // Sink queries on their way; the loop's lock guards them. A query of a
  // connection that failed never answers and is dropped with it.
  struct Query {
    VolumeWatch* watch = nullptr;
    std::optional<Volume::State> found;
  };
  std::list<Query> queries_;
  void answered(Query* query);

  std::mutex lock_;
  std::condition_variable changed_;
  Link link_ = Link::down;
  bool fresh_ = false;  // the state answers the latest change
  std::optional<Volume::State> state_;
};
