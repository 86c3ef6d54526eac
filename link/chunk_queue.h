#pragma once

#include <QByteArray>
#include <QUuid>

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <vector>

// The outgoing chunks, a line for each phone (and one for messages to every
// subscribed phone), each line in the order its chunks were produced; every
// message is appended whole. The lines take turns, one chunk each, and a line
// whose phone the platform refuses holds back only its own chunks, so a phone
// that reads slowly, or has much to read, delays no other. A message to every
// phone goes out only once what was queued before it for any phone has gone,
// and holds back what came after it, so each phone sees its messages in order.
//
// It is bounded twice. Beyond the bound over all lines the oldest whole
// messages that may be dropped (the periodic pushes, which the next push
// replaces anyway) and that have not begun to go out are dropped. What waits
// for one phone is bounded too: its own oldest pushes give way first; when
// that is not enough, the new message is not taken in and counted (a phone
// that asks faster than it reads loses answers, never memory). A message is
// always taken when nothing waits for its phone, and a message whose first
// chunk has already gone out is never dropped.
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

  // The lines a flush has found refused, by target (the null id: every phone).
  using Refused = std::set<QUuid>;

  explicit ChunkQueue(qsizetype limit = kLimit, qsizetype phoneLimit = kPhoneLimit)
      : limit_(limit), phoneLimit_(phoneLimit) {}

  // False when nothing was taken in: no chunks, a refusal while another to
  // that phone waits, or a message past the phone's bound (counted).
  bool append(const std::vector<QByteArray>& chunks, const std::optional<QUuid>& target, Kind kind);
  // Whether a refusal to this phone still has a chunk queued.
  bool refusalWaiting(const QUuid& target) const;
  bool empty() const { return lines_.empty(); }
  // The chunk whose turn it is among the lines not refused; null when none
  // of them may go now.
  const Entry* next(const Refused& refused = {}) const;
  // Removes the first chunk of that target's line, which then waits for the
  // others' turns.
  void pop(const std::optional<QUuid>& target);
  // The next chunk of all, and its removal.
  const Entry& front() const { return *next(); }
  void pop() { pop(std::optional<QUuid>(front().target)); }
  void clear();
  // Keeps only the rest of each message that has begun to go out, so no
  // phone is left with a message cut short.
  void clearAllButStarted();

  std::size_t size() const;
  qsizetype bytes() const { return bytes_; }
  // The chunks' bytes and entry costs waiting for one phone (none: for every
  // subscribed phone).
  qsizetype held(const std::optional<QUuid>& target) const;
  // Messages not taken in because their phone's bound was reached.
  std::uint64_t dropped() const { return dropped_; }

  static qsizetype cost(const QByteArray& chunk) { return chunk.size() + kEntryCost; }
  static QUuid keyOf(const std::optional<QUuid>& target) { return target.value_or(QUuid()); }

private:
  struct Line {
    std::deque<Entry> entries;
    qsizetype cost = 0;
    int refusals = 0;  // queued refusal chunks
  };

  // Whether a line's first chunk keeps the order towards every phone.
  bool inOrder(const QUuid& key, const Line& line) const;
  // The oldest droppable push that has not started, of one phone or of any.
  bool dropOldestDroppable(const std::optional<QUuid>& only, bool anyPhone);
  void forget(Line& line, const Entry& entry);
  void erase(const QUuid& key);

  std::map<QUuid, Line> lines_;  // only lines with chunks
  std::deque<QUuid> turns_;      // their targets, next first
  qsizetype bytes_ = 0;
  qsizetype limit_;
  qsizetype phoneLimit_;
  std::uint64_t nextMessage_ = 0;
  std::uint64_t dropped_ = 0;
};
