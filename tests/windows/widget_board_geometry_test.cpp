/*
 * Pins the arithmetic behind the widget board and its window: pointer distances to cells, cells to
 * card rectangles, points to cards, drags to new places, and a window size to the frames of its
 * controls. The functions are called on plain values, so no window is opened. The board's expected
 * numbers share one scale: cells of 36 points, a margin of 8 before the first cell and an inset of
 * 3 around each card.
 */
#include "tests/widgets/widget_place_print.h"
#include "windows/widget_board_view.h"
#include "windows/widget_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The ends of the cell coordinate's range, where careless sums would wrap round.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// Half a cell is the first distance that counts as a step: 17 / 36 is about 0.47 and gives 0,
// while 18 / 36 is 0.5 and gives 1.
TEST(WidgetBoardGeometry, PointerDistancesRoundToWholeCellsWithHalvesAwayFromZero) {
  struct Case {
    double delta;
    qint64 cells;
  };
  // 50.4 / 36 = 1.4, 54 / 36 = 1.5, 90 / 36 = 2.5 (half to even would give 2).
  const Case cases[] = {{0, 0},  {17, 0},   {-17, 0},   {18, 1},   {-18, -1}, {50, 1},  {-50, -1},
                        {50.4, 1}, {-50.4, -1}, {54, 2}, {-54, -2}, {90, 3}, {-90, -3}};
  for (const Case& c : cases) EXPECT_EQ(WidgetBoardView::cells(c.delta), c.cells) << c.delta;
}

TEST(WidgetBoardGeometry, ACardIsItsCellsInsetByThreePoints) {
  EXPECT_EQ(WidgetBoardView::cardRect({"clock", 0, 0, 4, 2, 0}), QRectF(11, 11, 138, 66));
  // Left is 8 + 8 * 36 + 3 = 299 and top is 8 + 4 * 36 + 3 = 155; the size is 4 * 36 - 6 by 2 * 36
  // - 6. The page, 3 here, does not move the card.
  EXPECT_EQ(WidgetBoardView::cardRect({"clock", 8, 4, 4, 2, 3}), QRectF(299, 155, 138, 66));
}

TEST(WidgetBoardGeometry, CardsOfAHandEditedFileStayFinite) {
  for (const WidgetPlace& place : {WidgetPlace{"clock", kMax, kMax, kMax, kMax, 0},
                                   WidgetPlace{"clock", kMin, kMin, 2, 2, 0}}) {
    // kMax * 36 does not fit in a qint64 but is about 3.3e20 as a double, so the product has to be
    // formed in floating point.
    const QRectF card = WidgetBoardView::cardRect(place);
    EXPECT_TRUE(std::isfinite(card.left()) && std::isfinite(card.top()) && std::isfinite(card.width()));
    EXPECT_FALSE(WidgetBoardView::hit({place}, 0, QPointF(100, 100)));
  }
}

TEST(WidgetBoardGeometry, AClickHitsTheTopCardOfTheShownPage) {
  const std::vector<WidgetPlace> places{{"clock", 0, 0, 4, 2, 0}, {"stat", 2, 0, 4, 2, 0}, {"moon", 0, 3, 4, 2, 1}};
  struct Case {
    const char* what;
    qint64 page;
    QPointF point;
    std::optional<QString> id;
    bool resize;
  };
  // On page 0 the clock covers x from 11 to 149 and stat from 83 to 221, both y from 11 to 77, so
  // x = 100 lies in both. The resize corner is the card's last 16 points each way: from 205 and 61
  // for stat. Left and top edges belong to a card, right and lower edges do not.
  const Case cases[] = {
      {"an empty cell", 0, {300, 150}, std::nullopt, false},
      {"the grid's margin", 0, {5, 5}, std::nullopt, false},
      {"the gap between cells", 0, {9, 40}, std::nullopt, false},
      {"only the first card", 0, {40, 40}, "clock", false},
      {"two cards overlap: the later one wins", 0, {100, 40}, "stat", false},
      {"a card of another page", 0, {40, 150}, std::nullopt, false},
      {"that page shown", 1, {40, 150}, "moon", false},
      {"the other page's cards are not there", 1, {40, 40}, std::nullopt, false},
      {"inside the corner", 0, {210, 70}, "stat", true},
      {"the corner's first point", 0, {205, 61}, "stat", true},
      {"just left of the corner", 0, {204.5, 70}, "stat", false},
      {"just above the corner", 0, {210, 60.5}, "stat", false},
      {"the card's right edge is outside", 0, {221, 70}, std::nullopt, false},
      {"the card's lower edge is outside", 0, {210, 77}, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto grab = WidgetBoardView::hit(places, c.page, c.point);
    // Stops the test on a mismatch, so that c.id is known to hold a value wherever grab does
    // below.
    ASSERT_EQ(grab.has_value(), c.id.has_value());
    if (!grab) continue;
    EXPECT_EQ(grab->place.id, *c.id);
    EXPECT_EQ(grab->resize, c.resize);
  }
}

TEST(WidgetBoardGeometry, ADragStepsFromWhereItStarted) {
  const WidgetPlace card{"clock", 3, 1, 4, 2, 2};
  struct Case {
    const char* what;
    WidgetPlace origin;
    qint64 dx, dy;
    bool resize;
    WidgetPlace result;
  };
  // A move changes x and y, a resize changes width and height, and the page stays. No minimum
  // applies here: height 2 - 3 gives -1. Only the integer range limits a step, so kMax + 5 stays
  // kMax, and one step back gives kMax - 1.
  const Case cases[] = {
      {"move right", card, 1, 0, false, {"clock", 4, 1, 4, 2, 2}},
      {"move left and down", card, -2, 1, false, {"clock", 1, 2, 4, 2, 2}},
      {"back where it began", card, 0, 0, false, card},
      {"shrink up and left (the book clamps)", card, -3, -3, true, {"clock", 3, 1, 1, -1, 2}},
      {"grow down by ten", card, 0, 10, true, {"clock", 3, 1, 4, 12, 2}},
      {"the largest x", {"clock", kMax, 0, 4, 2, 0}, 5, 0, false, {"clock", kMax, 0, 4, 2, 0}},
      {"the smallest y", {"clock", 0, kMin, 4, 2, 0}, 0, -1, false, {"clock", 0, kMin, 4, 2, 0}},
      {"the largest width", {"clock", 0, 0, kMax, kMax, 0}, 1, 1, true, {"clock", 0, 0, kMax, kMax, 0}},
      {"back from the largest", {"clock", kMax, 0, 4, 2, 0}, -1, 0, false, {"clock", kMax - 1, 0, 4, 2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WidgetBoardView::stepped(c.origin, c.dx, c.dy, c.resize), c.result);
  }
}

TEST(WidgetWindowFrames, TheControlsNeverMeetAndStayInside) {
  for (const QSize size : {QSize(860, 560), QSize(980, 700), QSize(1600, 1000)}) {
    SCOPED_TRACE(size.width());
    const WidgetWindow::Frames f = WidgetWindow::frames(size);
    const QRect all[] = {f.note, f.search, f.list, f.board, f.pageLabel, f.back, f.forward};
    for (std::size_t i = 0; i < std::size(all); ++i) {
      EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(all[i])) << i;
      // Starting at i + 1 checks each pair once and never a frame against itself.
      for (std::size_t j = i + 1; j < std::size(all); ++j) EXPECT_FALSE(all[i].intersects(all[j])) << i << " " << j;
    }
    // The board starts below the page row, level with the list.
    EXPECT_EQ(f.board.top(), f.list.top());
    EXPECT_GT(f.board.top(), f.back.bottom());
  }
}

TEST(WidgetWindowFrames, TheDesignedSizeGrowsTheNoteListAndBoard) {
  const WidgetWindow::Frames designed = WidgetWindow::frames(QSize(980, 700));
  EXPECT_EQ(designed.note, QRect(20, 16, 940, 48));
  EXPECT_EQ(designed.search, QRect(20, 72, 360, 28));
  EXPECT_EQ(designed.list, QRect(12, 112, 380, 576));
  EXPECT_EQ(designed.board, QRect(404, 112, 564, 576));
  EXPECT_EQ(designed.pageLabel, QRect(700, 76, 70, 20));
  EXPECT_EQ(designed.back, QRect(656, 74, 36, 28));
  EXPECT_EQ(designed.forward, QRect(776, 74, 36, 28));
  // The window gains 620 in width and 300 in height. Note and board take the width (564 + 620 =
  // 1184), list and board the height (576 + 300 = 876), while the search field and page buttons
  // stay put.
  const WidgetWindow::Frames grown = WidgetWindow::frames(QSize(1600, 1000));
  EXPECT_EQ(grown.note, QRect(20, 16, 1560, 48));
  EXPECT_EQ(grown.search, designed.search);
  EXPECT_EQ(grown.list, QRect(12, 112, 380, 876));
  EXPECT_EQ(grown.board, QRect(404, 112, 1184, 876));
  EXPECT_EQ(grown.back, designed.back);
  EXPECT_EQ(grown.forward, designed.forward);
}

}  // namespace
