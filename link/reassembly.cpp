/*
 * Collects one phone's chunks by message id through Frame::push() and keeps an account beside the
 * frame table: bytes per id, their sum, and the ids in order of arrival. push() first works out
 * what a chunk replaces, then lets the table change, then books the growth and drops the oldest
 * messages while over the limit. An id that leaves table_ must leave the account too, which is
 * what forget() does.
 */
#include "link/reassembly.h"

#include <algorithm>

namespace {

// Low byte first: 0x02 0x01 gives 258. Without the casts a byte from 0x80 up could turn negative.
int word(const QByteArray& chunk, int at) {
  return static_cast<std::uint8_t>(chunk[at]) | static_cast<std::uint8_t>(chunk[at + 1]) << 8;
}

}  // namespace

std::optional<QByteArray> Reassembly::push(const QByteArray& chunk, std::uint64_t stamp) {
  if (chunk.size() < Frame::kHeaderSize) return std::nullopt;
  const auto id = static_cast<std::uint8_t>(chunk[0]);
  const int index = word(chunk, 1), count = word(chunk, 3);
  if (count == 0 || index >= count) return std::nullopt;

  const auto box = table_.find(id);
  const bool fresh = box == table_.end();
  qsizetype replaced = 0;  // bytes this chunk takes the place of
  if (!fresh && box->second.count != count) {
    // Read before Frame::push() changes the box, as are the part sizes below.
    replaced = sizes_[id];  // another message under a reused id starts afresh
  } else if (!fresh) {
    const auto part = box->second.parts.find(index);
    if (part != box->second.parts.end()) replaced = part->second.size() + kPartCost;
  }

  auto message = Frame::push(chunk, table_);
  if (!table_.count(id)) {  // completed
    // A message completed by its first chunk was never booked, so there is nothing to take back.
    if (!fresh) forget(id);
    return message;
  }
  // The same part sent again at the same size grows by 0; a smaller one gives a negative number.
  const qsizetype grown = chunk.size() - Frame::kHeaderSize + kPartCost - replaced;
  sizes_[id] += grown;
  bytes_ += grown;
  if (fresh) order_.emplace_back(id, stamp);
  while (bytes_ > limit_ && !order_.empty()) dropOldest();
  return std::nullopt;
}

std::optional<std::uint64_t> Reassembly::oldest() const {
  if (order_.empty()) return std::nullopt;
  return order_.front().second;
}

void Reassembly::dropOldest() {
  if (order_.empty()) return;
  // A copy, because forget() removes the entry it is read from.
  const std::uint8_t id = order_.front().first;
  table_.erase(id);
  forget(id);
}

void Reassembly::forget(std::uint8_t id) {
  const auto size = sizes_.find(id);
  if (size != sizes_.end()) {
    bytes_ -= size->second;
    sizes_.erase(size);
  }
  order_.erase(std::remove_if(order_.begin(), order_.end(), [id](const auto& box) { return box.first == id; }),
               order_.end());
}

std::size_t Reassembly::parts() const {
  std::size_t n = 0;
  for (const auto& [id, box] : table_) n += box.parts.size();
  return n;
}
