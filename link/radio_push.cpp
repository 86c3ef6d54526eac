#include "link/radio.h"

#include "status/now_playing.h"
#include "status/stats_message.h"
#include "widgets/board_feed.h"
#include "widgets/widget_book.h"

#include <QJsonDocument>

#include <memory>
#include <string>

RadioPush RadioPush::sampling(Machine::Places places) {
  // Its counters carry from one tick to the next; only the tick touches it.
  auto machine = std::make_shared<Machine>(std::move(places));
  RadioPush push;
  push.stats = [machine] { return StatsMessage::take(*machine); };
  push.media = [] { return NowPlaying::message(); };
  return push;
}

RadioPush RadioPush::system() {
  RadioPush push = sampling(Machine::Places{});
  push.placed = [] {
    std::set<QString> kinds;
    for (const WidgetPlace& place : WidgetBook::shared().placesCopy()) kinds.insert(place.id);
    return kinds;
  };
  push.note = [](std::set<QString> kinds) { BoardFeed::shared().note(std::move(kinds)); };
  push.bars = [](BarsSender send) { BoardFeed::shared().ensureBars(std::move(send)); };
  push.board = [] { return BoardFeed::shared().message(); };
  return push;
}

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
