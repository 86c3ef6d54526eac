/*
 * Checks the geometry under the widget board: whether two places overlap, the first free cell on
 * one page, and the first free spot over all pages. Places are passed in as plain lists, so each
 * test builds exactly the board it needs. The search goes left to right, then down, then to the
 * next page, and other tests depend on that order.
 */
#include "widgets/widget_layout.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using WidgetLayout::Cell;
using WidgetLayout::Spot;

// The kind is fixed because these tests vary only position, size and page.
WidgetPlace at(qint64 x, qint64 y, qint64 w, qint64 h, qint64 page = 0) { return {"clock", x, y, w, h, page}; }

TEST(WidgetLayoutTest, OverlapNeedsTheSamePageAndSharedCells) {
  struct Case {
    WidgetPlace b;
    bool overlaps;
  };
  // Covers x 2 to 5 and y 1 to 2, so the 2 × 2 at 5, 2 shares just one cell with it.
  const WidgetPlace a = at(2, 1, 4, 2);
  const Case cases[] = {
      {at(2, 1, 4, 2), true},     {at(5, 2, 2, 2), true},  {at(0, 0, 12, 6), true},
      {at(6, 1, 2, 2), false},    {at(0, 1, 2, 2), false},  // touching left and right edges
      {at(2, 3, 4, 2), false},    {at(2, 0, 4, 1), false},  // touching bottom and top edges
      {at(2, 1, 4, 2, 1), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WidgetLayout::overlaps(a, c.b), c.overlaps) << c.b.x << "," << c.b.y << " page " << c.b.page;
    // The answer must not depend on the order of the two.
    EXPECT_EQ(WidgetLayout::overlaps(c.b, a), c.overlaps);
  }
}

TEST(WidgetLayoutTest, OpeningFillsRowsLeftToRightThenDown) {
  std::vector<WidgetPlace> places;
  // Nine 4 × 2 places fill the 12 × 6 page, so the tenth opens page 1.
  const Spot expected[] = {{0, 0, 0}, {4, 0, 0}, {8, 0, 0}, {0, 2, 0}, {4, 2, 0},
                           {8, 2, 0}, {0, 4, 0}, {4, 4, 0}, {8, 4, 0}, {0, 0, 1}};
  for (const Spot& spot : expected) {
    const auto found = WidgetLayout::opening(4, 2, places);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, spot);
    places.push_back(at(found->x, found->y, 4, 2, found->page));
  }
}

TEST(WidgetLayoutTest, AWideWidgetFitsBesideASmallOne) {
  // From x 4, a width of 8 ends exactly at the grid's edge.
  EXPECT_EQ(WidgetLayout::free(8, 3, {at(0, 0, 4, 2)}, 0), (Cell{4, 0}));
  // A place on another page does not count.
  EXPECT_EQ(WidgetLayout::free(8, 3, {at(0, 0, 4, 2, 1)}, 0), (Cell{0, 0}));
}

TEST(WidgetLayoutTest, SizesAreClampedToTheGrid) {
  EXPECT_EQ(WidgetLayout::free(1, 1, {at(0, 0, 10, 6)}, 0), (Cell{10, 0}));  // searched as 2 × 2
  // One free column is too narrow for the smallest size, 2 × 2.
  EXPECT_EQ(WidgetLayout::free(1, 1, {at(0, 0, 11, 6)}, 0), std::nullopt);
  EXPECT_EQ(WidgetLayout::free(20, 9, {}, 0), (Cell{0, 0}));  // searched as 12 × 6
  EXPECT_EQ(WidgetLayout::free(20, 9, {at(10, 4, 2, 2)}, 0), std::nullopt);
}

TEST(WidgetLayoutTest, PlacesOutsideTheGridBlockOnlyWhatTheyCover) {
  // Starting at x -3 with width 4, the place reaches into column 0 only.
  EXPECT_EQ(WidgetLayout::free(2, 2, {at(-3, 0, 4, 2)}, 0), (Cell{1, 0}));
  EXPECT_EQ(WidgetLayout::free(2, 2, {at(11, -1, 4, 3)}, 0), (Cell{0, 0}));
  // Far-away places from a hand-edited file neither block nor break the search.
  constexpr qint64 huge = std::numeric_limits<qint64>::max();
  constexpr qint64 tiny = std::numeric_limits<qint64>::min();
  EXPECT_EQ(WidgetLayout::free(2, 2, {at(huge, huge, huge, huge), at(tiny, tiny, 2, 2)}, 0), (Cell{0, 0}));
  // x plus width exceeds 64 bits here; a wrapped right edge would make the overlap vanish.
  EXPECT_TRUE(WidgetLayout::overlaps(at(huge - 1, 0, huge, 2), at(huge - 1, 0, 2, 2)));
}

TEST(WidgetLayoutTest, AFullBoardHasNoOpening) {
  std::vector<WidgetPlace> places;
  for (qint64 page = 0; page < WidgetLayout::pages; ++page) places.push_back(at(0, 0, 12, 6, page));
  EXPECT_EQ(WidgetLayout::opening(4, 2, places), std::nullopt);
  // Frees page 5 between full ones.
  places.erase(places.begin() + 5);
  EXPECT_EQ(WidgetLayout::opening(4, 2, places), (Spot{0, 0, 5}));
}

}  // namespace
