#pragma once

#include <QByteArray>
#include <QUuid>

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <vector>

// The one outgoing queue of chunks for all phones, in the order they were
// produced; every message is appended whole. It is bounded twice. Beyond the
// bound of the whole queue the oldest whole messages that may be dropped (the
// periodic pushes, which the next push replaces anyway) and that have not
// begun to go out are dropped. What waits for one phone is bounded too: its
// own oldest pushes give way first; when that is not enough, the new message
// is not taken in and counted (a phone that asks faster than it reads loses
// answers, never memory). A message is always taken when nothing waits for
// its phone, and the message whose first chunk has already gone out is never
// dropped.
class ChunkQueue final {
public:
  static constexpr qsizetype kLimit = 4 << 20;
  static constexpr qsizetype kPhoneLimit = 1 << 20;
  // What a queued chunk holds besides its bytes, counted against a phone's
  // bound: its entry in the queue and the byte array's own block (its header
  // and the allocator's rounding). So small chunks cannot pile up either.
  static constexpr qsizetype kEntryCost = 64 + 4 * sizeof(void*);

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

  explicit ChunkQueue(qsizetype limit = kLimit, qsizetype phoneLimit = kPhoneLimit)
      : limit_(limit), phoneLimit_(phoneLimit) {}

  // False when nothing was taken in: no chunks, a refusal while another to
  // that phone waits, or a message past the phone's bound (counted).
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
  // The chunks' bytes and entry costs waiting for one phone (none: for every
  // subscribed phone).
  qsizetype held(const std::optional<QUuid>& target) const;
  // Messages not taken in because their phone's bound was reached.
  std::uint64_t dropped() const { return dropped_; }

  static qsizetype cost(const QByteArray& chunk) { return chunk.size() + kEntryCost; }

private:
  // The oldest droppable push that has not started, of one phone or of any.
  bool dropOldestDroppable(const std::optional<QUuid>& only, bool anyPhone);
  void forget(const Entry& entry);

  std::deque<Entry> entries_;
  qsizetype bytes_ = 0;
  qsizetype limit_;
  qsizetype phoneLimit_;
  std::uint64_t nextMessage_ = 0;
  std::uint64_t dropped_ = 0;
  std::map<QUuid, int> refusals_;  // queued refusal chunks per phone
  std::map<QUuid, qsizetype> held_;  // cost waiting per phone; the null id for every phone
};
