/*
 * Drives a PreviewBoard through real mouse events and checks the page, gap and card places it
 * shows and the changes it reports. Each test builds its own Board, a fixed 440 by 242 view of 4
 * columns and 2 rows, whose callbacks append to plain lists. A press on a card starts a drag, a
 * move shifts the gap and the release reports the outcome, so the tests keep that order. Slots
 * count places on the page, while place() takes a card's index in the items.
 */
#include "windows/board_geometry.h"
#include "windows/preview_board.h"

#include "tests/support/private_display.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

PrivateDisplay display;

// Each id also serves as the second text, and the picture is a null image.
std::vector<PreviewBoard::Item> cards(const QStringList& ids) {
  std::vector<PreviewBoard::Item> items;
  for (const QString& id : ids) items.push_back({id, id, QImage()});
  return items;
}

// The callbacks hold this, so a Board must stay where it was built. A reorder is the moved id with
// the id it now stands before, which is empty when the card went to the end.
struct Board {
  PreviewBoard view;
  std::vector<std::pair<QString, QString>> reorders;
  std::vector<QString> removals;

  explicit Board(const QStringList& ids) {
    view.resize(440, 242);
    view.setColumns(4);
    view.setRows(2);
    view.setItems(cards(ids));
    view.onReorder = [this](const QString& id, const QString& before) { reorders.emplace_back(id, before); };
    view.onRemove = [this](const QString& id) { removals.push_back(id); };
    view.show();
  }
  QPoint centre(int slot) const { return view.slotRect(slot).center().toPoint(); }
  void press(int slot) { QTest::mousePress(&view, Qt::LeftButton, {}, centre(slot)); }
  // The card's centre goes where the pointer goes.
  void moveOver(int slot) { QTest::mouseMove(&view, centre(slot)); }
  void release(int slot) { QTest::mouseRelease(&view, Qt::LeftButton, {}, centre(slot)); }
  void drag(int from, int to) {
    press(from);
    moveOver(to);
    release(to);
  }
};

const QStringList kFive{"A", "B", "C", "D", "E"};

TEST(PreviewBoard, TheFiveDropOutcomesByMouse) {
  using Reports = std::vector<std::pair<QString, QString>>;
  struct Case {
    int from, to;
    Reports reports;
  };
  // The gap counts the places left once the dragged card is lifted. From 0 to 2, lifting A leaves
  // B, C, D, E, and place 2 lies before D. From 4 to 1, E lands before B. A drop on the card's own
  // slot reports nothing.
  const Case cases[] = {
      {0, 2, {{"A", "D"}}},
      {0, 4, {{"A", ""}}},
      {4, 1, {{"E", "B"}}},
      {2, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
    Board board(kFive);
    board.drag(c.from, c.to);
    // The whole list is compared, so a second report for one drag would fail too.
    EXPECT_EQ(board.reorders, c.reports);
    EXPECT_FALSE(board.view.dragging());
    EXPECT_FALSE(board.view.gliding());
  }
}

TEST(PreviewBoard, OverEmptySlotsTheGapTakesTheFifthThenStays) {
  Board board(kFive);
  board.press(1);
  EXPECT_TRUE(board.view.dragging());
  board.moveOver(5);
  // With B lifted four cards remain in places 0 to 3, so 4 is the last place the gap can take;
  // slots 5 to 7 are held to it.
  EXPECT_EQ(board.view.gap(), 4);
  board.moveOver(6);
  EXPECT_EQ(board.view.gap(), 4);
  board.moveOver(7);
  EXPECT_EQ(board.view.gap(), 4);
  board.release(7);
  EXPECT_EQ(board.reorders, (std::vector<std::pair<QString, QString>>{{"B", ""}}));
}

TEST(PreviewBoard, PagesTurnInTheStrip) {
  // A page holds 4 times 2 cards, so the ninth needs a second page, and the strip then takes 26
  // from the height.
  Board board({"1", "2", "3", "4", "5", "6", "7", "8", "9"});
  EXPECT_EQ(board.view.area().height(), 242 - 26);
  // Both points have y 232, inside the strip from 216 to 242, one in each half of the width.
  const QPoint right(330, 242 - 10), left(100, 242 - 10);
  QTest::mouseClick(&board.view, Qt::LeftButton, {}, right);
  EXPECT_EQ(board.view.page(), 1);
  // Already on the last page, another click to the right changes nothing.
  QTest::mouseClick(&board.view, Qt::LeftButton, {}, right);
  EXPECT_EQ(board.view.page(), 1);
  QTest::mouseClick(&board.view, Qt::LeftButton, {}, left);
  EXPECT_EQ(board.view.page(), 0);
  board.view.reveal("9");
  EXPECT_EQ(board.view.page(), 1);
  // Fewer cards clamp the page; with eight there is no strip.
  board.view.setItems(cards({"1", "2"}));
  board.view.setRows(2);
  EXPECT_EQ(board.view.page(), 0);
  EXPECT_EQ(board.view.area().height(), 242);
  // None of the clicks in the strip counted as a drag.
  EXPECT_TRUE(board.reorders.empty());
}

TEST(PreviewBoard, TheCloseAreaRemovesAndStartsNoDrag) {
  Board board(kFive);
  const QRectF close = BoardGeometry::closeArea(board.view.slotRect(2));
  QTest::mouseClick(&board.view, Qt::LeftButton, {}, close.center().toPoint());
  EXPECT_EQ(board.removals, std::vector<QString>{"C"});
  EXPECT_FALSE(board.view.dragging());
  // Just outside the badge a drag begins instead.
  QTest::mousePress(&board.view, Qt::LeftButton, {}, (close.bottomLeft() + QPointF(-2, 4)).toPoint());
  EXPECT_TRUE(board.view.dragging());
  EXPECT_EQ(board.removals.size(), 1u);
}

TEST(PreviewBoard, CardsGlideToTheirNewSlots) {
  Board board(kFive);
  board.press(0);
  EXPECT_TRUE(board.view.gliding());
  board.moveOver(2);
  // B and C move one slot to the left, 42 % of the way per tick.
  const QPointF from = board.view.slotRect(1).topLeft(), to = board.view.slotRect(0).topLeft();
  board.view.tick();
  // place(1) is B, the second item, although it heads for slot 0: the index stays with the card.
  EXPECT_EQ(board.view.place(1), from + (to - from) * 0.42);
  // Each tick leaves 0.58 of the way, so after 31 in all some 0.00000005 of it would remain; the
  // check still asks for the slot itself.
  for (int i = 0; i < 30; ++i) board.view.tick();
  EXPECT_EQ(board.view.place(1), to);
  // D lies behind the gap at 2, so it keeps its own slot.
  EXPECT_EQ(board.view.place(3), board.view.slotRect(3).topLeft());
  EXPECT_TRUE(board.view.gliding());  // it runs until release
  EXPECT_FALSE(board.view.grab().isNull());  // the lifted card with its shadow
  board.release(2);
  EXPECT_FALSE(board.view.gliding());
}

TEST(PreviewBoard, ADragKeepsItsCardWhenTheItemsChange) {
  {
    // A phone's update moves A to the second place mid-drag: A still moves.
    Board board(kFive);
    board.press(0);
    board.moveOver(2);
    board.view.setItems(cards({"B", "A", "C", "D", "E"}));
    EXPECT_TRUE(board.view.dragging());
    board.release(2);
    // Without A the new list reads B, C, D, E, so gap 2 still lies before D. A drag tied to index
    // 0 would have moved B.
    EXPECT_EQ(board.reorders, (std::vector<std::pair<QString, QString>>{{"A", "D"}}));
  }
  {
    // A is gone: nothing is reported.
    Board board(kFive);
    board.press(0);
    board.moveOver(2);
    board.view.setItems(cards({"B", "C", "D", "E"}));
    board.release(2);
    EXPECT_TRUE(board.reorders.empty());
  }
}

}  // namespace
