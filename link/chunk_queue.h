#pragma once

#include <QByteArray>
#include <QUuid>

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <vector>

// The one outgoing queue of chunks for all phones, in the order they were
// produced; every message is appended whole. It is bounded: beyond its bound
// the oldest whole messages that may be dropped (the periodic pushes, which
// the next push replaces anyway) and that have not begun to go out are
// dropped. Answers, button grids, pictures and layouts are never dropped, nor
// the message whose first chunk has already gone out.
class ChunkQueue final {
public:
  static constexpr qsizetype kLimit = 4 << 20;

  enum class Kind {
    kept,         // never dropped
    replaceable,  // a periodic push: dropped, oldest first, beyond the bound
    // A refusal to a phone that has not paired: while one to the same phone
    // is still queued, a further one is not taken in (the phone asks again).
    refusal,
  };

  struct Entry {
    QByteArray chunk;
    std::optional<QUuid> target;  // none: every subscribed phone
    std::uint64_t message = 0;
    bool first = false;
    Kind kind = Kind::kept;
  };

  explicit ChunkQueue(qsizetype limit = kLimit) : limit_(limit) {}

  // False when nothing was taken in: no chunks, or a refusal while another
  // to that phone waits.
  bool append(const std::vector<QByteArray>& chunks, const std::optional<QUuid>& target, Kind kind);
  // Whether a refusal to this phone still has a chunk queued.
  bool refusalWaiting(const QUuid& target) const { return refusals_.count(target) > 0; }
  bool empty() const { return entries_.empty(); }
  const Entry& front() const { return entries_.front(); }
  void pop();
  void clear();
  // Keeps only the rest of the message that has begun to go out, so no phone
  // is left with a message cut short.
  void clearAllButStarted();

  std::size_t size() const { return entries_.size(); }
  qsizetype bytes() const { return bytes_; }

private:
  bool dropOldestDroppable();
  void forget(const Entry& entry);

  std::deque<Entry> entries_;
  qsizetype bytes_ = 0;
  qsizetype limit_;
  std::uint64_t nextMessage_ = 0;
  std::map<QUuid, int> refusals_;  // queued refusal chunks per phone
};
