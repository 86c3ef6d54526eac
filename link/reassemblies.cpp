/*
 * Passes each chunk to its phone's own table and keeps bytes_ equal to the sum of what the tables
 * hold. Every path that changes or removes a table has to adjust that sum. When it passes the
 * limit, push() drops part messages one by one, each chosen by victim().
 */
#include "link/reassemblies.h"

std::optional<QByteArray> Reassemblies::push(const QUuid& phone, const QByteArray& chunk, bool stranger) {
  auto at = phones_.find(phone);
  if (at == phones_.end()) at = phones_.emplace(phone, Held{Reassembly(phoneLimit_), stranger}).first;
  Held& held = at->second;
  // Set anew with each chunk, so a phone that pairs midway stops being among the first to go.
  held.stranger = stranger;
  const qsizetype before = held.table.bytes();
  // One clock for all tables makes their stamps comparable across phones. The table may also drop
  // messages of its own here, so the difference booked next can be negative.
  std::optional<QByteArray> message = held.table.push(chunk, ++clock_);
  bytes_ += held.table.bytes() - before;
  while (bytes_ > limit_) {
    const auto next = victim();
    if (next == phones_.end()) break;
    const qsizetype had = next->second.table.bytes();
    next->second.table.dropOldest();
    bytes_ -= had - next->second.table.bytes();
    // The pushing phone's entry stays even when emptied, since `held` still refers to it; it is
    // erased after the loop.
    if (next->second.table.boxes() == 0 && next->first != phone) phones_.erase(next);
  }
  if (held.table.boxes() == 0) phones_.erase(phone);
  return message;
}

std::map<QUuid, Reassemblies::Held>::iterator Reassemblies::victim() {
  auto best = phones_.end();
  for (auto it = phones_.begin(); it != phones_.end(); ++it) {
    const std::optional<std::uint64_t> age = it->second.table.oldest();
    if (!age) continue;
    if (best == phones_.end()) {
      best = it;
      continue;
    }
    // With a stranger at stamp 9 and a paired phone at 2 the stranger is chosen; between two
    // strangers the lower stamp is.
    const Held& b = best->second;
    // A stranger's part message goes before any paired phone's, whatever its age.
    if (it->second.stranger != b.stranger ? it->second.stranger : *age < *b.table.oldest()) best = it;
  }
  return best;
}

void Reassemblies::forget(const QUuid& phone) {
  const auto at = phones_.find(phone);
  if (at == phones_.end()) return;
  bytes_ -= at->second.table.bytes();
  phones_.erase(at);
}

void Reassemblies::clear() {
  phones_.clear();
  bytes_ = 0;
}

qsizetype Reassemblies::bytes(const QUuid& phone) const {
  const auto at = phones_.find(phone);
  return at == phones_.end() ? 0 : at->second.table.bytes();
}
