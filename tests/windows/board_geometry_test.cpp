#include "windows/board_geometry.h"

#include <gtest/gtest.h>

namespace {

using namespace BoardGeometry;

const QSizeF kArea(440, 216);  // 4 × 2 slots of 100 × 96

TEST(BoardGeometry, SlotsAndHits) {
  struct Case {
    int slot;
    QRectF rect;
  };
  const Case cases[] = {{0, {8, 8, 100, 96}}, {3, {332, 8, 100, 96}}, {4, {8, 112, 100, 96}}, {7, {332, 112, 100, 96}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    EXPECT_EQ(cell(c.slot, kArea, 4, 2), c.rect);
    EXPECT_EQ(indexAt(c.rect.center(), 0, kArea, 4, 2), c.slot);
    EXPECT_EQ(indexAt(c.rect.center(), 2, kArea, 4, 2), 16 + c.slot);
  }
  EXPECT_EQ(indexAt(QPointF(4, 4), 0, kArea, 4, 2), -1);      // the margin
  EXPECT_EQ(indexAt(QPointF(112, 50), 0, kArea, 4, 2), -1);   // between slots
  EXPECT_EQ(cell(0, QSizeF(10, 10), 4, 2), QRectF(8, 8, 1, 1));  // too small
  EXPECT_EQ(cell(0, kArea, 0, -3), QRectF(8, 8, 424, 200));     // 1 × 1
  EXPECT_EQ(closeArea(QRectF(8, 8, 100, 96)), QRectF(86, 12, 18, 18));
}

TEST(BoardGeometry, PagesAndStrip) {
  EXPECT_EQ(pageCount(0, 4, 2), 1);
  EXPECT_EQ(pageCount(8, 4, 2), 1);
  EXPECT_EQ(pageCount(9, 4, 2), 2);
  EXPECT_EQ(stripHeight(8, 4, 2), 0);
  EXPECT_EQ(stripHeight(9, 4, 2), 26);
}

TEST(BoardGeometry, DropOutcomes) {
  const QStringList ids{"A", "B", "C", "D", "E"};
  using Drop = std::optional<std::pair<QString, QString>>;
  struct Case {
    int from, gap;
    Drop result;
  };
  const Case cases[] = {
      {0, 2, std::pair{QString("A"), QString("D")}},
      {0, 4, std::pair{QString("A"), QString()}},
      {4, 1, std::pair{QString("E"), QString("B")}},
      {2, 2, std::nullopt},
      {0, 9, std::pair{QString("A"), QString()}},  // a gap beyond the list means the end
      {7, 1, std::nullopt},                        // no such card
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " to " << c.gap);
    EXPECT_EQ(drop(ids, c.from, c.gap), c.result);
  }
}

TEST(BoardGeometry, GapOverEmptySlotsAndRestingCards) {
  // Five cards on a page of eight: the sixth slot puts the gap on the fifth,
  // the seventh and eighth leave it where it was.
  EXPECT_EQ(nextGap(5, 5, 1), 4);
  EXPECT_EQ(nextGap(6, 5, 4), 4);
  EXPECT_EQ(nextGap(7, 5, 2), 2);
  EXPECT_EQ(nextGap(-1, 5, 3), 3);
  EXPECT_EQ(nextGap(1, 1, 0), 0);
  // A dragged over C's slot: B and C close up, D and E stay.
  EXPECT_EQ(restingSlots(5, 0, 2), (std::map<int, int>{{1, 0}, {2, 1}, {3, 3}, {4, 4}}));
  EXPECT_EQ(restingSlots(3, std::nullopt, 1), (std::map<int, int>{{0, 0}, {1, 1}, {2, 2}}));
  EXPECT_EQ(restingSlots(3, -1, 1), (std::map<int, int>{{0, 0}, {1, 1}, {2, 2}}));
}

TEST(BoardGeometry, GlideCoversFortyTwoPercentThenSnaps) {
  bool moved = false;
  EXPECT_EQ(glide(QPointF(0, 0), QPointF(100, 50), moved), QPointF(42, 21));
  EXPECT_TRUE(moved);
  EXPECT_EQ(glide(QPointF(99.5, 49.5), QPointF(100, 50), moved), QPointF(100, 50));
  EXPECT_FALSE(moved);
  QPointF at(0, 0);
  int ticks = 0;
  do at = glide(at, QPointF(100, 0), moved), ++ticks;
  while (moved && ticks < 100);
  EXPECT_EQ(at, QPointF(100, 0));
  EXPECT_LT(ticks, 15);
}

}  // namespace
