/*
 * Decides where widgets fit on the board's grid. opening() goes through the pages in order and
 * asks free() for a cell, which tries positions until covers() finds no widget in the way.
 * overlaps() compares two placed widgets instead. The edges of stored places go through reach(),
 * since their numbers may be extreme.
 */
#include "widgets/widget_layout.h"

#include <algorithm>
#include <limits>

qint64 WidgetLayout::reach(qint64 start, qint64 length) {
  qint64 end = 0;
  if (!__builtin_add_overflow(start, length, &end)) return end;
  // A sum overflows only when both parts have the same sign, so the sign of length tells which
  // limit was passed.
  return length > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

namespace {

using WidgetLayout::reach;

bool covers(const WidgetPlace& place, qint64 x, qint64 y, qint64 w, qint64 h) {
  // x + w needs no reach(): free() passes cells and sizes within the grid.
  return x < reach(place.x, place.w) && place.x < x + w && y < reach(place.y, place.h) && place.y < y + h;
}

}  // namespace

WidgetLayout::Span WidgetLayout::span(const QString& id) {
  if (id == QLatin1String("chart")) return {8, 3};
  if (id == QLatin1String("media")) return {6, 3};
  if (id == QLatin1String("gauge")) return {4, 4};
  for (const char* small : {"stat", "meters", "gpu", "net", "clock", "analog", "label"}) {
    if (id == QLatin1String(small)) return {4, 2};
  }
  return {4, 3};
}

bool WidgetLayout::overlaps(const WidgetPlace& a, const WidgetPlace& b) {
  return a.page == b.page && a.x < reach(b.x, b.w) && b.x < reach(a.x, a.w) && a.y < reach(b.y, b.h) &&
         b.y < reach(a.y, a.h);
}

std::optional<WidgetLayout::Cell> WidgetLayout::free(qint64 w, qint64 h, const std::vector<WidgetPlace>& places,
                                                     qint64 page) {
  // After clamping, both loops have at least one position to try; w 4 tries x from 0 to 8.
  w = std::clamp(w, minWidth, columns);
  h = std::clamp(h, minHeight, rows);
  std::vector<const WidgetPlace*> kept;
  // covers() does not look at pages, so widgets of other pages are left out here.
  for (const WidgetPlace& place : places) {
    if (place.page == page) kept.push_back(&place);
  }
  for (qint64 y = 0; y <= rows - h; ++y) {
    for (qint64 x = 0; x <= columns - w; ++x) {
      const bool taken =
          std::any_of(kept.begin(), kept.end(), [&](const WidgetPlace* place) { return covers(*place, x, y, w, h); });
      if (!taken) return Cell{x, y};
    }
  }
  return std::nullopt;
}

std::optional<WidgetLayout::Spot> WidgetLayout::opening(qint64 w, qint64 h, const std::vector<WidgetPlace>& places) {
  for (qint64 page = 0; page < pages; ++page) {
    if (const auto cell = free(w, h, places, page)) return Spot{cell->x, cell->y, page};
  }
  return std::nullopt;
}
