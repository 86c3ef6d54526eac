#include "link/chunk_queue.h"

#include <algorithm>

void ChunkQueue::append(const std::vector<QByteArray>& chunks, const std::optional<QUuid>& target, bool droppable) {
  if (chunks.empty()) return;
  const std::uint64_t message = nextMessage_++;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    entries_.push_back({chunks[i], target, message, i == 0, droppable});
    bytes_ += chunks[i].size();
  }
  while (bytes_ > limit_ && dropOldestDroppable()) {
  }
}

void ChunkQueue::pop() {
  bytes_ -= entries_.front().chunk.size();
  entries_.pop_front();
}

void ChunkQueue::clear() {
  entries_.clear();
  bytes_ = 0;
}

void ChunkQueue::clearAllButStarted() {
  if (entries_.empty() || entries_.front().first) {
    clear();
    return;
  }
  const std::uint64_t started = entries_.front().message;
  while (!entries_.empty() && entries_.back().message != started) {
    bytes_ -= entries_.back().chunk.size();
    entries_.pop_back();
  }
}

bool ChunkQueue::dropOldestDroppable() {
  // A message whose first chunk is still queued has not begun to go out.
  const auto begin = std::find_if(entries_.begin(), entries_.end(),
                                  [](const Entry& e) { return e.first && e.droppable; });
  if (begin == entries_.end()) return false;
  const std::uint64_t message = begin->message;
  const auto end = std::find_if(begin, entries_.end(), [message](const Entry& e) { return e.message != message; });
  for (auto it = begin; it != end; ++it) bytes_ -= it->chunk.size();
  entries_.erase(begin, end);
  return true;
}
