#include "link/radio.h"

#include "status/now_playing.h"
#include "status/stats_message.h"

#include <memory>

RadioPush RadioPush::sampling(Machine::Places places) {
  // Its counters carry from one tick to the next; only the tick touches it.
  auto machine = std::make_shared<Machine>(std::move(places));
  RadioPush push;
  push.stats = [machine] { return StatsMessage::take(*machine); };
  push.media = [] { return NowPlaying::message(); };
  return push;
}

RadioPush RadioPush::system() { return sampling(Machine::Places{}); }

void Radio::pushStats() {
  // The samplers run whether or not a phone listens: their counters and the
  // ping need the steady rhythm.
  std::optional<QJsonObject> stats;
  if (push_.stats) stats = push_.stats();
  // The widget board's feed joins here: it is told the placed widget kinds,
  // handed the callback for its spectrum levels, and its "board" message goes
  // out between "stats" and "media".
  std::optional<QJsonObject> media;
  if (push_.media) media = push_.media();
  for (const Central& central : pairedCentrals()) {
    if (stats) reply(*stats, central);
    if (media) reply(*media, central);
  }
  // Counted from the end of this tick, so a slow sampler never piles ticks up.
  queue_.asyncAfter(push_.period, [this] { pushStats(); });
}
