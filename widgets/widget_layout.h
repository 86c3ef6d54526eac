#pragma once

#include "widgets/widget_place.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

// The grid of the phone's widget board and where widgets fit on it.
namespace WidgetLayout {

inline constexpr qint64 columns = 12;
inline constexpr qint64 rows = 6;
// Pages 0 … pages − 1; no search looks further.
inline constexpr qint64 pages = 12;
// Wherever a size is clamped, it lies within these bounds.
inline constexpr qint64 minWidth = 2;
inline constexpr qint64 minHeight = 2;

struct Span {
  qint64 w = 0;
  qint64 h = 0;
  bool operator==(const Span&) const = default;
};

struct Cell {
  qint64 x = 0;
  qint64 y = 0;
  bool operator==(const Cell&) const = default;
};

struct Spot {
  qint64 x = 0;
  qint64 y = 0;
  qint64 page = 0;
  bool operator==(const Spot&) const = default;
};

// start + length, held at the limits of the type instead of overflowing:
// places read from a hand-edited file may sit anywhere.
qint64 reach(qint64 start, qint64 length);
// The default size of a kind.
Span span(const QString& id);
// Edges that only touch do not overlap.
bool overlaps(const WidgetPlace& a, const WidgetPlace& b);
// The first free top-left cell of one page, scanning rows from the top and
// each row from the left; the size is clamped to the grid first.
std::optional<Cell> free(qint64 w, qint64 h, const std::vector<WidgetPlace>& places, qint64 page);
// The first free spot over pages 0 … pages − 1.
std::optional<Spot> opening(qint64 w, qint64 h, const std::vector<WidgetPlace>& places);

}  // namespace WidgetLayout
