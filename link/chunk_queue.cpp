#include "link/chunk_queue.h"

#include <algorithm>
#include <numeric>

namespace {

QUuid keyOf(const std::optional<QUuid>& target) { return target.value_or(QUuid()); }

}  // namespace

bool ChunkQueue::append(const std::vector<QByteArray>& chunks, const std::optional<QUuid>& target, Kind kind) {
  if (chunks.empty()) return false;
  if (kind == Kind::refusal && (!target || refusalWaiting(*target))) return false;
  const qsizetype size = std::accumulate(chunks.begin(), chunks.end(), qsizetype(0),
                                         [](qsizetype sum, const QByteArray& chunk) { return sum + cost(chunk); });
  const auto over = [&] {
    const qsizetype waiting = held(target);
    return waiting > 0 && waiting + size > phoneLimit_;
  };
  while (over() && dropOldestDroppable(target, false)) {
  }
  if (over()) {
    ++dropped_;
    return false;
  }
  if (kind == Kind::refusal) refusals_[*target] += static_cast<int>(chunks.size());
  const std::uint64_t message = nextMessage_++;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    entries_.push_back({chunks[i], target, message, i == 0, kind});
    bytes_ += chunks[i].size();
  }
  held_[keyOf(target)] += size;
  while (bytes_ > limit_ && dropOldestDroppable(std::nullopt, true)) {
  }
  return true;
}

qsizetype ChunkQueue::held(const std::optional<QUuid>& target) const {
  const auto found = held_.find(keyOf(target));
  return found == held_.end() ? 0 : found->second;
}

void ChunkQueue::forget(const Entry& entry) {
  bytes_ -= entry.chunk.size();
  const auto waiting = held_.find(keyOf(entry.target));
  if ((waiting->second -= cost(entry.chunk)) == 0) held_.erase(waiting);
  if (entry.kind != Kind::refusal) return;
  const auto left = refusals_.find(*entry.target);
  if (--left->second == 0) refusals_.erase(left);
}

void ChunkQueue::pop() {
  forget(entries_.front());
  entries_.pop_front();
}

void ChunkQueue::clear() {
  entries_.clear();
  refusals_.clear();
  held_.clear();
  bytes_ = 0;
}

void ChunkQueue::clearAllButStarted() {
  if (entries_.empty() || entries_.front().first) {
    clear();
    return;
  }
  const std::uint64_t started = entries_.front().message;
  while (!entries_.empty() && entries_.back().message != started) {
    forget(entries_.back());
    entries_.pop_back();
  }
}

bool ChunkQueue::dropOldestDroppable(const std::optional<QUuid>& only, bool anyPhone) {
  // A message whose first chunk is still queued has not begun to go out.
  const auto begin = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return e.first && e.kind == Kind::replaceable && (anyPhone || e.target == only);
  });
  if (begin == entries_.end()) return false;
  const std::uint64_t message = begin->message;
  const auto end = std::find_if(begin, entries_.end(), [message](const Entry& e) { return e.message != message; });
  for (auto it = begin; it != end; ++it) forget(*it);
  entries_.erase(begin, end);
  return true;
}
