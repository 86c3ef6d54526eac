#include "link/radio.h"

#include "link/ble.h"
#include "link/frame.h"

#include <QJsonDocument>

#include <algorithm>

namespace {

// Longer than any real board, track or picture.
constexpr qsizetype kLongestPush = 256 * 1024;

// The periodic pushes: the next one replaces a lost one, so they may be
// dropped when the queue is full.
bool replaceable(const QJsonObject& message) {
  static const QStringList kinds = {QStringLiteral("stats"), QStringLiteral("board"), QStringLiteral("media"),
                                    QStringLiteral("bars")};
  return kinds.contains(message.value(QLatin1String("t")).toString());
}

}  // namespace

void Radio::reply(const QJsonObject& message, const std::optional<Central>& central) {
  reply(message, central, replaceable(message) ? ChunkQueue::Kind::replaceable : ChunkQueue::Kind::kept);
}

void Radio::reply(const QJsonObject& message, const std::optional<Central>& central, ChunkQueue::Kind kind) {
  const QByteArray data = QJsonDocument(message).toJson(QJsonDocument::Compact);
  // Outside strings are cut short where they come in; a push that is still
  // beyond any real board, track or picture is broken and not sent.
  if (kind == ChunkQueue::Kind::replaceable && data.size() > kLongestPush) return;
  const std::uint8_t id = nextID_++;
  std::optional<QUuid> target;
  if (central) target = central->identifier;
  // A stranger's refusal fits its own notifications; everything else fits
  // every paired phone's.
  const int size = kind == ChunkQueue::Kind::refusal ? chunkSize(*target) : chunkSize();
  pending_.append(Frame::split(data, size, id), target, kind);
  flush();
}

void Radio::refuse(const QJsonObject& answer, const Central& central) {
  if (paired_.count(central.identifier)) return reply(answer, central);
  // A stranger's flood must not hold up the paired phones behind its own
  // pacing: it gets one refusal at a time and asks again anyway.
  if (pending_.refusalWaiting(central.identifier)) return;
  reply(answer, central, ChunkQueue::Kind::refusal);
}

namespace {

constexpr int kUnknownLength = 20;
constexpr int kSmallestPayload = 15;

int payloadFor(int length) { return std::max(length - Frame::kHeaderSize, kSmallestPayload); }

}  // namespace

int Radio::chunkSize() const {
  // Only the paired phones set the size: a stranger that subscribes with a
  // small update length must not slow them down.
  std::optional<int> smallest;
  for (const auto& [id, central] : centrals_)
    if (paired_.count(id) && (!smallest || central.maximumUpdateValueLength < *smallest))
      smallest = central.maximumUpdateValueLength;
  return payloadFor(smallest.value_or(kUnknownLength));
}

int Radio::chunkSize(const QUuid& phone) const {
  const auto central = centrals_.find(phone);
  return payloadFor(central == centrals_.end() ? kUnknownLength : central->second.maximumUpdateValueLength);
}

void Radio::flush() {
  if (!manager_ || !notifyChar_) return;
  // A phone the platform refuses waits for the next ready callback; the
  // others go on in turn meanwhile.
  ChunkQueue::Refused refused;
  while (const ChunkQueue::Entry* entry = pending_.next(refused)) {
    const std::optional<QUuid> target = entry->target;
    std::optional<std::vector<QUuid>> targets;
    if (target) targets = std::vector<QUuid>{*target};
    if (manager_->updateValue(entry->chunk, Ble::notify(), targets)) pending_.pop(target);
    else refused.insert(ChunkQueue::keyOf(target));
  }
}
