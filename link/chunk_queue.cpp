/*
 * Schedules outgoing chunks over one line per phone, plus one under the null id for messages to
 * everyone. append() numbers a message and queues its chunks; a sender takes a chunk from next()
 * and calls pop() with its target, which moves that line to the back of the turns. Message numbers
 * rise across all lines and so decide both age and order. Single removals go through forget()
 * first, which keeps the byte, cost and refusal counts true.
 */
#include "link/chunk_queue.h"

#include <algorithm>
#include <numeric>

bool ChunkQueue::append(const std::vector<QByteArray>& chunks, const std::optional<QUuid>& target, Kind kind) {
  if (chunks.empty()) return false;
  if (kind == Kind::refusal && (!target || refusalWaiting(*target))) return false;
  const qsizetype size = std::accumulate(chunks.begin(), chunks.end(), qsizetype(0),
                                         [](qsizetype sum, const QByteArray& chunk) { return sum + cost(chunk); });
  const auto over = [&] {
    const qsizetype waiting = held(target);
    // The test for waiting > 0 lets a message larger than the bound into an empty line. With
    // 8-byte pointers kEntryCost is 96, so a 20-byte chunk weighs 116 here.
    return waiting > 0 && waiting + size > phoneLimit_;
  };
  while (over() && dropOldestDroppable(target, false)) {
  }
  if (over()) {
    ++dropped_;
    return false;
  }
  const QUuid key = keyOf(target);
  // Looked up only now, since the dropping above may have erased this phone's line and its turn.
  Line& line = lines_[key];
  if (line.entries.empty()) turns_.push_back(key);
  if (kind == Kind::refusal) line.refusals += static_cast<int>(chunks.size());
  const std::uint64_t message = nextMessage_++;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    line.entries.push_back({chunks[i], target, message, i == 0, kind});
    bytes_ += chunks[i].size();
  }
  line.cost += size;
  // This bound counts bytes without entry costs. The loop also ends when nothing droppable is
  // left, so kept messages can exceed it, and a replaceable message just added may itself be
  // dropped.
  while (bytes_ > limit_ && dropOldestDroppable(std::nullopt, true)) {
  }
  return true;
}

bool ChunkQueue::refusalWaiting(const QUuid& target) const {
  const auto line = lines_.find(target);
  return line != lines_.end() && line->second.refusals > 0;
}

qsizetype ChunkQueue::held(const std::optional<QUuid>& target) const {
  const auto line = lines_.find(keyOf(target));
  return line == lines_.end() ? 0 : line->second.cost;
}

std::size_t ChunkQueue::size() const {
  std::size_t n = 0;
  for (const auto& [key, line] : lines_) n += line.entries.size();
  return n;
}

// With message 5 for everyone and 3 and 7 waiting for one phone, 3 may go first, 5 once no phone's
// line starts with an older message, and 7 only after all of 5.
bool ChunkQueue::inOrder(const QUuid& key, const Line& line) const {
  const std::uint64_t message = line.entries.front().message;
  if (!key.isNull()) {
    const auto everyone = lines_.find(QUuid());
    return everyone == lines_.end() || everyone->second.entries.front().message > message;
  }
  return std::all_of(lines_.begin(), lines_.end(), [&](const auto& other) {
    return other.first.isNull() || other.second.entries.front().message > message;
  });
}

const ChunkQueue::Entry* ChunkQueue::next(const Refused& refused) const {
  for (const QUuid& key : turns_) {
    if (refused.count(key)) continue;
    const Line& line = lines_.at(key);
    if (inOrder(key, line)) return &line.entries.front();
  }
  return nullptr;
}

void ChunkQueue::pop(const std::optional<QUuid>& target) {
  const QUuid key = keyOf(target);
  const auto found = lines_.find(key);
  if (found == lines_.end()) return;
  Line& line = found->second;
  forget(line, line.entries.front());
  line.entries.pop_front();
  // The key need not be at the front, because next() passes over refused lines and those held back
  // for order.
  turns_.erase(std::find(turns_.begin(), turns_.end(), key));
  if (line.entries.empty()) lines_.erase(found);
  else turns_.push_back(key);
}

void ChunkQueue::clear() {
  lines_.clear();
  turns_.clear();
  bytes_ = 0;
}

void ChunkQueue::clearAllButStarted() {
  for (auto it = lines_.begin(); it != lines_.end();) {
    Line& line = it->second;
    const bool started = !line.entries.front().first;
    const std::uint64_t message = line.entries.front().message;
    // Working from the back reaches the started message last, so its remaining chunks stay.
    while (!line.entries.empty() && (!started || line.entries.back().message != message)) {
      forget(line, line.entries.back());
      line.entries.pop_back();
    }
    // Copied, and the iterator moved on, because erase() destroys the map node that both refer to.
    const QUuid key = it->first;
    ++it;
    if (line.entries.empty()) erase(key);
  }
}

bool ChunkQueue::dropOldestDroppable(const std::optional<QUuid>& only, bool anyPhone) {
  // A message whose first chunk is still queued has not begun to go out.
  Line* oldest = nullptr;
  std::deque<Entry>::iterator begin;
  for (auto& [key, line] : lines_) {
    if (!anyPhone && key != keyOf(only)) continue;
    // A started message has already lost its entry with first set, so its remaining chunks never
    // match.
    const auto candidate = std::find_if(line.entries.begin(), line.entries.end(),
                                        [](const Entry& e) { return e.first && e.kind == Kind::replaceable; });
    if (candidate == line.entries.end() || (oldest && candidate->message > begin->message)) continue;
    oldest = &line;
    begin = candidate;
  }
  if (!oldest) return false;
  const std::uint64_t message = begin->message;
  const auto end = std::find_if(begin, oldest->entries.end(), [message](const Entry& e) { return e.message != message; });
  // Taken before the erase below, which invalidates begin.
  const QUuid key = keyOf(begin->target);
  for (auto it = begin; it != end; ++it) forget(*oldest, *it);
  oldest->entries.erase(begin, end);
  if (oldest->entries.empty()) erase(key);
  return true;
}

void ChunkQueue::forget(Line& line, const Entry& entry) {
  bytes_ -= entry.chunk.size();
  line.cost -= cost(entry.chunk);
  if (entry.kind == Kind::refusal) --line.refusals;
}

void ChunkQueue::erase(const QUuid& key) {
  lines_.erase(key);
  turns_.erase(std::remove(turns_.begin(), turns_.end(), key), turns_.end());
}
