#include "link/radio.h"

#include "link/ble.h"
#include "link/frame.h"

#include <QJsonDocument>

#include <algorithm>

namespace {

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
  const std::uint8_t id = nextID_++;
  std::optional<QUuid> target;
  if (central) target = central->identifier;
  pending_.append(Frame::split(data, chunkSize(), id), target, kind);
  flush();
}

void Radio::refuse(const QJsonObject& answer, const Central& central) {
  if (paired_.count(central.identifier)) return reply(answer, central);
  // A stranger's flood must not hold up the paired phones behind its own
  // pacing: it gets one refusal at a time and asks again anyway.
  if (pending_.refusalWaiting(central.identifier)) return;
  reply(answer, central, ChunkQueue::Kind::refusal);
}

int Radio::chunkSize() const {
  int smallest = 20;
  if (!centrals_.empty()) {
    smallest = std::min_element(centrals_.begin(), centrals_.end(), [](const auto& a, const auto& b) {
                 return a.second.maximumUpdateValueLength < b.second.maximumUpdateValueLength;
               })->second.maximumUpdateValueLength;
  }
  return std::max(smallest - Frame::kHeaderSize, 15);
}

void Radio::flush() {
  if (!manager_ || !notifyChar_) return;
  while (!pending_.empty()) {
    const ChunkQueue::Entry& entry = pending_.front();
    std::optional<std::vector<QUuid>> targets;
    if (entry.target) targets = std::vector<QUuid>{*entry.target};
    if (!manager_->updateValue(entry.chunk, Ble::notify(), targets)) return;
    pending_.pop();
  }
}
