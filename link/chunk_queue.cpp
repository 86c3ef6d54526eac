#include "link/chunk_queue.h"

#include <algorithm>

bool ChunkQueue::append(const std::vector<QByteArray>& chunks, const std::optional<QUuid>& target, Kind kind) {
  if (chunks.empty()) return false;
  if (kind == Kind::refusal) {
    if (!target || refusalWaiting(*target)) return false;
    refusals_[*target] += static_cast<int>(chunks.size());
  }
  const std::uint64_t message = nextMessage_++;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    entries_.push_back({chunks[i], target, message, i == 0, kind});
    bytes_ += chunks[i].size();
  }
  while (bytes_ > limit_ && dropOldestDroppable()) {
  }
  return true;
}

void ChunkQueue::forget(const Entry& entry) {
  bytes_ -= entry.chunk.size();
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

bool ChunkQueue::dropOldestDroppable() {
  // A message whose first chunk is still queued has not begun to go out.
  const auto begin = std::find_if(entries_.begin(), entries_.end(),
                                  [](const Entry& e) { return e.first && e.kind == Kind::replaceable; });
  if (begin == entries_.end()) return false;
  const std::uint64_t message = begin->message;
  const auto end = std::find_if(begin, entries_.end(), [message](const Entry& e) { return e.message != message; });
  for (auto it = begin; it != end; ++it) forget(*it);
  entries_.erase(begin, end);
  return true;
}
