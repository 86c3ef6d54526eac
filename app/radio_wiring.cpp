/*
 * Fills the link's hook structs with lambdas that forward to the button model, the input services,
 * the machine's samplers and the widget board. The hooks that need the button model capture its
 * shared pointer by value, so it lives at least as long as they do. model() and desk() have to be
 * given the same map, or a phone would launch from other buttons than it was shown. sampling()
 * makes the hooks for statistics and media, and push() adds the widget hooks to them.
 */
#include "app/radio_wiring.h"

#include "platform/input/accessibility.h"
#include "platform/core/files.h"
#include "programs/program_map.h"
#include "machine/now_playing.h"
#include "machine/stats_message.h"
#include "typing/injector.h"
#include "typing/pointer.h"
#include "widgets/board_feed.h"
#include "widgets/widget_book.h"

namespace RadioWiring {

std::shared_ptr<ProgramMap> programs() { return ProgramMap::create(QString::fromLatin1(Files::kBluetooth)); }

// `map` must not be null: the hooks use it unchecked, whereas desk() accepts null.
RadioModel model(const std::shared_ptr<ProgramMap>& map) {
  RadioModel model;
  model.seen = [map](const QString& phone, const QString& name) { map->seen(phone, name); };
  model.phoneTitle = [map] { return map->phoneTitle(); };
  model.replaceButtons = [map](const QJsonArray& items) { map->replaceButtons(items); };
  model.forgetIcons = [map](const QString& phone) { map->forgetIcons(phone); };
  model.hostID = [map] { return map->hostID(); };
  model.revokeLastIcon = [map](const QString& phone) { map->revokeLastIcon(phone); };
  model.orderMessage = [map](const QString& phone) { return map->orderMessage(phone); };
  model.nextIconMessage = [map](const QString& phone) { return map->nextIconMessage(phone); };
  model.widgetsMessage = [] { return WidgetBook::shared().message(); };
  return model;
}

// When the right to send input is refused, inject returns false before the text reaches the
// Injector.
RadioDesk desk(const std::shared_ptr<ProgramMap>& map) {
  RadioDesk desk;
  // A text or a shortcut key that comes while the desktop is asking the user
  // for the right to send input waits for the answer; the next action of any
  // phone waits behind it.
  desk.inject = [](const QString& text) { return Accessibility::system().acquire() && Injector::inject(text); };
  desk.point = [](double dx, double dy, const QString& act) { Pointer::apply(dx, dy, act); };
  desk.media = [](const QString& cmd) { NowPlaying::command(cmd); };
  desk.volume = [](const QString& op) { Machine::turn(op); };
  // Without a map, launch keeps its default, and the other hooks still work.
  if (map)
    desk.launch = [map](const QString& item, const QString& phone) {
      // The answer is dropped here, so a "key:" item goes on to map->launch even after a refusal.
      if (item.startsWith(QLatin1String("key:"))) Accessibility::system().acquire();
      return map->launch(item, phone);
    };
  return desk;
}

RadioPush sampling(Machine::Places places) {
  // Its counters carry from one tick to the next; only the tick touches it.
  auto machine = std::make_shared<Machine>(std::move(places));
  RadioPush push;
  push.stats = [machine] { return StatsMessage::take(*machine); };
  push.media = [] { return NowPlaying::message(); };
  return push;
}

RadioPush push() {
  RadioPush push = sampling(Machine::Places{});
  // Places sharing an id count once: ids a, b, a give the set {a, b}.
  push.placed = [] {
    std::set<QString> kinds;
    for (const WidgetPlace& place : WidgetBook::shared().placesCopy()) kinds.insert(place.id);
    return kinds;
  };
  push.note = [](std::set<QString> kinds) { BoardFeed::shared().note(std::move(kinds)); };
  push.bars = [](RadioPush::BarsSender send) { BoardFeed::shared().ensureBars(std::move(send)); };
  push.board = [] { return BoardFeed::shared().message(); };
  return push;
}

}  // namespace RadioWiring
