#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>

// The preview board's arithmetic, apart from its painting: slots of a page,
// where cards rest while one is dragged, what a release reports and the
// glide. Columns and rows below 1 count as 1.
namespace BoardGeometry {

int perPage(int columns, int rows);
// An empty board has one page.
int pageCount(int items, int columns, int rows);
// The strip that turns pages: 26 high once there are two pages.
double stripHeight(int items, int columns, int rows);

// Slot `slot` of a page within an area: 8 of margin around, 8 between slots;
// never smaller than 1 × 1.
QRectF cell(int slot, QSizeF area, int columns, int rows);
// The close badge's click area of a card in `slot`.
QRectF closeArea(const QRectF& slot);

// Item index → global slot. While `drag` names an item, the others close up
// around the gap slot and the dragged one has no entry.
std::map<int, int> restingSlots(int items, std::optional<int> drag, int gap);
// The slot the gap stands for, kept inside the list.
int clampedGap(int gap, int items);
// The global slot under a point of the shown page, or −1.
int indexAt(QPointF point, int page, QSizeF area, int columns, int rows);
// The gap once the dragged card's centre is over slot `over` (−1: none).
int nextGap(int over, int items, int gap);
// The drop of item `from` with the gap at `gap`: the moved id and the id it
// goes before (empty: the end); none when it stays where it was.
std::optional<std::pair<QString, QString>> drop(const QStringList& ids, int from, int gap);

// One glide tick: 42 % of the way, or a snap once closer than 0.6 on both
// axes. `moved` tells whether it still moves.
QPointF glide(QPointF current, QPointF target, bool& moved);

}  // namespace BoardGeometry
