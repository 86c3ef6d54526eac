#pragma once

#include "platform/pulse/volume.h"

#include <QByteArray>

#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct pa_context;
struct pa_mainloop;

// The level and mute switch of one output, asked over a single connection to
// the sound server that lives as long as the program, so a reading costs
// neither side a new connection, its authentication and the client's
// configuration. The connection follows the server's reports of changed
// outputs and of a new default: until one arrives, a reading answers from the
// last one without asking. A report, or a change the program made itself,
// makes the next reading ask. When the server goes away the connection is
// dropped at once; the next reading connects again.
class VolumeWatch final {
public:
  // The watch of one output (empty: the server's default output, followed as
  // it changes). Created on first use and kept for the rest of the run.
  static VolumeWatch& of(const QByteArray& sink);

  explicit VolumeWatch(QByteArray sink);
  ~VolumeWatch();
  VolumeWatch(const VolumeWatch&) = delete;
  VolumeWatch& operator=(const VolumeWatch&) = delete;

  // The current state: the last answer while nothing has changed since,
  // else asked now; waits up to `seconds` for the answer (and the
  // connection, when there is none). None when the server or the output is
  // missing, or it did not answer in time.
  std::optional<Volume::State> read(double seconds);

  // The program itself has just changed a level or mute switch (any thread):
  // every watch asks at its next reading, since the server's report of it
  // may still be on its way.
  static void changedHere();

  // Questions sent to the server so far (for tests and benchmarks).
  std::uint64_t asked();

private:
  enum class Link { down, connecting, up };

  // The loop's thread: hands-over first, then one turn of the loop.
  void run();
  // Runs `work` on the loop's thread.
  void onLoop(void (*work)(VolumeWatch&));
  // All of these run on the loop's thread.
  void connect();
  void release();
  void drop();
  void query();
  void askAgain();
  static void onState(pa_context* context, void* self);
  static void onSubscribed(pa_context* context, int success, void* self);
  static void onEvent(pa_context* context, int type, std::uint32_t index, void* self);
  bool current() const;  // under lock_

  void setLink(Link link);

  const QByteArray sink_;
  pa_mainloop* loop_ = nullptr;
  std::thread thread_;
  pa_context* context_ = nullptr;  // the loop's thread alone
  // Sink queries on their way, on the loop's thread alone. A query of a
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
  bool fresh_ = false;  // the state answers the latest question
  std::optional<Volume::State> state_;
  bool subscribed_ = false;      // the server reports changes to this connection
  std::uint64_t reports_ = 0;    // change reports that arrived
  // reports_ and our own changes when the latest question was asked: the
  // one state_ answers while fresh_, as the server answers in order.
  std::uint64_t askedReports_ = 0;
  std::uint64_t askedOurs_ = 0;
  std::uint64_t asked_ = 0;
  std::vector<void (*)(VolumeWatch&)> work_;  // for the loop's thread
  bool quit_ = false;
};
