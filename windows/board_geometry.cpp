/*
 * Pure functions that turn counts, sizes and points into board positions; they keep no state, so
 * the caller holds the gap and the card positions between calls. During a drag, indexAt() turns a
 * point into a slot, nextGap() turns that into the gap, and restingSlots() arranges the other
 * cards around it. drop() then reads the same gap as the moved item's final index.
 */
#include "windows/board_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMargin = 8;
constexpr double kStrip = 26;
constexpr double kGlide = 0.42;
constexpr double kSnap = 0.6;

int atLeastOne(int n) { return std::max(1, n); }

}  // namespace

// The gap is an index the moved item could end at: with 5 items a gap of 7 becomes 4, and with
// none it is 0.
int BoardGeometry::clampedGap(int gap, int items) { return std::min(std::max(gap, 0), std::max(0, items - 1)); }

int BoardGeometry::perPage(int columns, int rows) { return atLeastOne(columns) * atLeastOne(rows); }

int BoardGeometry::pageCount(int items, int columns, int rows) {
  const int per = perPage(columns, rows);
  // Division rounded up: 13 items at 3 × 2 give (13 + 5) / 6 = 3 pages.
  return std::max(1, (std::max(0, items) + per - 1) / per);
}

double BoardGeometry::stripHeight(int items, int columns, int rows) {
  return pageCount(items, columns, rows) >= 2 ? kStrip : 0;
}

QRectF BoardGeometry::cell(int slot, QSizeF area, int columns, int rows) {
  const int C = atLeastOne(columns), R = atLeastOne(rows);
  // C columns have C - 1 spaces between them: 3 columns in a width of 332 are (332 - 16 - 16) / 3
  // = 100 wide and start at 8, 116 and 224.
  const double w = (area.width() - 2 * kMargin - kMargin * (C - 1)) / C;
  const double h = (area.height() - 2 * kMargin - kMargin * (R - 1)) / R;
  const int row = slot / C, column = slot % C;
  return QRectF(kMargin + column * (w + kMargin), kMargin + row * (h + kMargin), w <= 1 ? 1 : w, h <= 1 ? 1 : h);
}

QRectF BoardGeometry::closeArea(const QRectF& slot) { return QRectF(slot.right() - 22, slot.top() + 4, 18, 18); }

std::map<int, int> BoardGeometry::restingSlots(int items, std::optional<int> drag, int gap) {
  std::map<int, int> resting;
  if (drag && *drag >= 0 && *drag < items) {
    const int g = clampedGap(gap, items);
    int next = 0;
    for (int i = 0; i < items; ++i) {
      if (i == *drag) continue;
      // Leaves the gap slot free. With 4 items, drag 1 and gap 2, item 0 rests in slot 0, item 2
      // in slot 1 and item 3 in slot 3.
      if (next == g) ++next;
      resting[i] = next++;
    }
    return resting;
  }
  for (int i = 0; i < items; ++i) resting[i] = i;
  return resting;
}

int BoardGeometry::indexAt(QPointF point, int page, QSizeF area, int columns, int rows) {
  const int per = perPage(columns, rows);
  for (int s = 0; s < per; ++s) {
    // The slot may lie past the last item, as on a half-filled page; nextGap() deals with that. A
    // point in the margins matches no cell.
    if (cell(s, area, columns, rows).contains(point)) return page * per + s;
  }
  return -1;
}

int BoardGeometry::nextGap(int over, int items, int gap) {
  // One past the end still counts and means the last place: over 5 of 5 items gives 4. Anything
  // further out leaves the gap alone.
  if (over < 0 || over > items) return gap;
  return items < 2 ? 0 : std::min(over, items - 1);
}

std::optional<std::pair<QString, QString>> BoardGeometry::drop(const QStringList& ids, int from, int gap) {
  const int count = int(ids.size());
  const int to = clampedGap(gap, count);
  if (from < 0 || from >= count || from == to) return std::nullopt;
  QStringList rest = ids;
  const QString moved = rest.takeAt(from);
  // The index applies to the list without the moved id: A from 0 to gap 2 in A B C D leaves B C D,
  // so A goes before D and ends up at index 2.
  return std::pair{moved, to < rest.size() ? rest.at(to) : QString()};
}

QPointF BoardGeometry::glide(QPointF current, QPointF target, bool& moved) {
  const QPointF left = target - current;
  // Each tick covers only a share of the rest and would never quite arrive, so the last bit is a
  // jump to the exact target.
  if (std::abs(left.x()) < kSnap && std::abs(left.y()) < kSnap) {
    moved = false;
    return target;
  }
  moved = true;
  return current + left * kGlide;
}
