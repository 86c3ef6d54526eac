#pragma once

#include "link/reassembly.h"

#include <QUuid>

#include <cstdint>
#include <map>
#include <optional>

// Every phone's partly received messages: a table per phone, each within its
// own bound, and all of them together within a bound of their own, so that
// many strangers in range cannot each leave a phone's worth of parts behind.
// Beyond it the oldest part messages of phones that have not paired go first,
// then the oldest of anyone's. Used on the link's queue only.
class Reassemblies final {
public:
  static constexpr qsizetype kLimit = 4 << 20;

  explicit Reassemblies(qsizetype limit = kLimit, qsizetype phoneLimit = Reassembly::kLimit)
      : limit_(limit), phoneLimit_(phoneLimit) {}

  // The whole message once this chunk from `phone` completes it. `stranger`:
  // the phone has not paired (as of this chunk).
  std::optional<QByteArray> push(const QUuid& phone, const QByteArray& chunk, bool stranger);
  void forget(const QUuid& phone);
  void clear();

  // What is held, by all phones and by one (payload and part costs).
  qsizetype bytes() const { return bytes_; }
  qsizetype bytes(const QUuid& phone) const;
  qsizetype limit() const { return limit_; }
  qsizetype phoneLimit() const { return phoneLimit_; }

private:
  struct Held {
    Reassembly table;
    bool stranger = true;
  };
  // The phone whose oldest part message goes next, strangers first.
  std::map<QUuid, Held>::iterator victim();

  std::map<QUuid, Held> phones_;
  qsizetype bytes_ = 0;
  std::uint64_t clock_ = 0;  // dates part messages across phones
  qsizetype limit_;
  qsizetype phoneLimit_;
};
