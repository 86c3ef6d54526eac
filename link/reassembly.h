#pragma once

#include "link/frame.h"

#include <deque>
#include <utility>

// One phone's partly received messages. Each phone has a table of its own, so
// one phone's chunks can never complete another's message, and the memory a
// phone may leave waiting is bounded: beyond the bound its oldest partly
// received messages are dropped.
class Reassembly final {
public:
  static constexpr qsizetype kLimit = 1 << 20;
  // What a stored part holds besides its payload: the header it came with,
  // its node in the part map (three links and a colour beside the index and
  // the byte array) and the byte array's own block (its header and the
  // allocator's rounding). Counted against the bound, so chunks with little or
  // no payload cannot pile up.
  static constexpr qsizetype kPartCost =
      Frame::kHeaderSize + 4 * sizeof(void*) + sizeof(std::pair<const int, QByteArray>) + 4 * sizeof(void*);

  explicit Reassembly(qsizetype limit = kLimit) : limit_(limit) {}

  // The whole message once this chunk completes it. `stamp` dates a part
  // message this chunk starts (the owner of several tables compares them).
  std::optional<QByteArray> push(const QByteArray& chunk, std::uint64_t stamp = 0);
  // The stamp of the oldest part message held, none when nothing is held.
  std::optional<std::uint64_t> oldest() const;
  // Lets go of the oldest part message.
  void dropOldest();
  // Payload and part costs held.
  qsizetype bytes() const { return bytes_; }
  std::size_t boxes() const { return table_.size(); }
  std::size_t parts() const;

private:
  void forget(std::uint8_t id);

  Frame::Table table_;
  std::map<std::uint8_t, qsizetype> sizes_;  // bytes held per message id
  std::deque<std::pair<std::uint8_t, std::uint64_t>> order_;  // ids and stamps, oldest box first
  qsizetype bytes_ = 0;
  qsizetype limit_;
};
