#pragma once

#include "link/frame.h"

#include <deque>

// One phone's partly received messages. Each phone has a table of its own, so
// one phone's chunks can never complete another's message, and the bytes a
// phone may leave waiting are bounded: beyond the bound its oldest partly
// received messages are dropped.
class Reassembly final {
public:
  static constexpr qsizetype kLimit = 1 << 20;

  explicit Reassembly(qsizetype limit = kLimit) : limit_(limit) {}

  // The whole message once this chunk completes it.
  std::optional<QByteArray> push(const QByteArray& chunk);
  qsizetype bytes() const { return bytes_; }
  std::size_t boxes() const { return table_.size(); }

private:
  void forget(std::uint8_t id);

  Frame::Table table_;
  std::map<std::uint8_t, qsizetype> sizes_;  // payload bytes held per message id
  std::deque<std::uint8_t> order_;           // ids, oldest box first
  qsizetype bytes_ = 0;
  qsizetype limit_;
};
