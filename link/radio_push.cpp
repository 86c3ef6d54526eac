#include "link/radio.h"

#include <QJsonDocument>

#include <string>

void Radio::pushStats() {
  // The samplers run whether or not a phone listens: their counters and the
  // ping need the steady rhythm.
  std::optional<QJsonObject> stats;
  if (push_.stats) stats = push_.stats();
  // The feed loads in the background; the message is the last one it
  // finished, so a slow web service never holds up the link's queue.
  if (push_.placed && push_.note) push_.note(push_.placed());
  if (push_.bars && !barsHanded_) {
    push_.bars(barsSender());
    barsHanded_ = true;
  }
  std::optional<QJsonObject> board;
  if (push_.board) board = push_.board();
  std::optional<QJsonObject> media;
  if (push_.media) media = push_.media();
  for (const Central& central : pairedCentrals()) {
    if (stats) reply(*stats, central);
    if (board) reply(*board, central);
    if (media) reply(*media, central);
  }
  // Counted from the end of this tick, so a slow sampler never piles ticks up.
  queue_.asyncAfter(push_.period, [this] { pushStats(); });
}

RadioPush::BarsSender Radio::barsSender() const {
  return [back = back_](const QJsonObject& message) {
    // Only bytes cross to the link's queue: the message shares no buffer with
    // the caller's thread.
    const QByteArray json = QJsonDocument(message).toJson(QJsonDocument::Compact);
    std::string bytes(json.constData(), static_cast<std::size_t>(json.size()));
    std::lock_guard guard(back->lock);
    Radio* radio = back->radio;
    if (!radio) return;
    radio->queue_.async([radio, bytes = std::move(bytes)] {
      const QJsonObject levels =
          QJsonDocument::fromJson(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))).object();
      for (const Central& central : radio->pairedCentrals()) radio->reply(levels, central);
    });
  };
}
