/*
 * Builds the list of widget kinds from a fixed table of ids, with texts taken from WidgetWords in
 * both languages. all() builds it on first use and returns the same vector from then on; find()
 * searches it from the front and returns a copy.
 */
#include "widgets/widget_catalog.h"

#include "widgets/widget_words.h"

#include <iterator>

namespace {

// The order here is the order of all(). The widget book drops saved lines whose id is not listed.
constexpr const char* kIds[] = {
    "clock",    "analog",    "worldclock", "calendar",  "progress",       "countdown",     "pomodoro",
    "timer",    "stopwatch", "note",       "checklist", "counter",        "breathe",       "quote",
    "battery",  "photos",    "weather",    "sun",       "moon",           "stat",          "chart",
    "meters",   "gpu",       "net",        "topprocs",  "processes",      "media",         "volume",
    "spectrum", "trackpad",  "discord",    "steam",     "steam-activity", "steam-library",
};

// The kind's texts are the German and English rows of the widget texts, so
// the two can never drift apart.
WidgetKind kindOf(const QString& id) {
  const QString de = QStringLiteral("de");
  const QString en = QStringLiteral("en");
  return {id, WidgetWords::group(id, de), WidgetWords::group(id, en), WidgetWords::name(id, de),
          WidgetWords::name(id, en)};
}

std::vector<WidgetKind> build() {
  std::vector<WidgetKind> kinds;
  kinds.reserve(std::size(kIds));
  for (const char* id : kIds) kinds.push_back(kindOf(QString::fromLatin1(id)));
  return kinds;
}

}  // namespace

const std::vector<WidgetKind>& WidgetCatalog::all() {
  // A local static is initialized once, even when several threads call first.
  static const std::vector<WidgetKind> kinds = build();
  return kinds;
}

std::optional<WidgetKind> WidgetCatalog::find(const QString& id) {
  for (const WidgetKind& kind : all()) {
    if (kind.id == id) return kind;
  }
  return std::nullopt;
}
