#include "windows/window_layout.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowLayout, AssignmentWindowAtItsOpeningSize) {
  const auto a = WindowLayout::assignment(QSizeF(980, 700), 32, QSizeF(80, 30), QSizeF(140, 30));
  EXPECT_EQ(a.note, QRectF(22, 16, 936, 32));
  EXPECT_EQ(a.macroBar, QRectF(20, 58, 940, 74));
  // OK keeps its minimum width of 92, 20 from the right and 16 from the bottom.
  EXPECT_EQ(a.ok, QRectF(868, 654, 92, 30));
  EXPECT_EQ(a.leftCard, QRectF(20, 144, 463, 494));
  EXPECT_EQ(a.rightCard, QRectF(497, 144, 463, 494));
  EXPECT_EQ(a.rightCard.right(), 960);
  EXPECT_EQ(a.shortcuts, QRectF(20, 654, 140, 30));
  // A taller button is centred on OK's middle; a wider OK keeps its own width.
  const auto b = WindowLayout::assignment(QSizeF(860, 560), 16, QSizeF(120, 24), QSizeF(150, 34));
  EXPECT_EQ(b.ok, QRectF(720, 520, 120, 24));
  EXPECT_EQ(b.shortcuts.center().y(), b.ok.center().y());
  EXPECT_EQ(b.leftCard.bottom(), 504);
}

TEST(WindowLayout, CardHeaderSeparatorContentAndEmptyLabel) {
  const auto c = WindowLayout::card(QSizeF(463, 494), QSizeF(600, 40));
  EXPECT_EQ(c.header, QRectF(14, 10, 435, 20));
  EXPECT_EQ(c.separator, QRectF(0, 38, 463, 1));
  EXPECT_EQ(c.content, QRectF(1, 39, 461, 454));  // inside the border
  // The empty label is at most 28 narrower than the content, centred on it.
  EXPECT_EQ(c.empty.width(), 433);
  EXPECT_EQ(c.empty.center(), c.content.center());
}

TEST(WindowLayout, MacroBarWrapsUnderTheTitle) {
  // Fitted widths 50 and 70 give the title 64 and each button 96.
  const auto bar = WindowLayout::macroBar(500, 74, 50, std::vector<double>(8, 70));
  EXPECT_EQ(bar.title, QRectF(0, 0, 64, 32));
  const double xs[] = {64, 166, 268, 370, 0, 102, 204, 306};
  ASSERT_EQ(bar.buttons.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(bar.buttons[i], QRectF(xs[i], i < 4 ? 2 : 38, 96, 30));
  }
  // A long title stops at 110 and the first button still stands right of it,
  // even in a bar too narrow for it; wide buttons stop at 150.
  const auto tight = WindowLayout::macroBar(200, 74, 400, {300, 10});
  EXPECT_EQ(tight.title, QRectF(0, 0, 110, 32));
  EXPECT_EQ(tight.buttons[0], QRectF(110, 2, 150, 30));
  EXPECT_EQ(tight.buttons[1], QRectF(0, 38, 96, 30));
}

TEST(WindowLayout, ShortcutPagesWindow) {
  WindowLayout::ShortcutHints hints;
  hints.popup = hints.nameField = hints.titleField = QSizeF(100, 26);
  hints.addDeck = hints.removeDeck = hints.placeKey = hints.symbol = hints.removeKey = QSizeF(110, 30);
  const auto s = WindowLayout::shortcuts(QSizeF(860, 560), hints);
  EXPECT_EQ(s.popup, QRectF(16, 16, 220, 26));
  EXPECT_EQ(s.nameField, QRectF(244, 16, 180, 26));
  EXPECT_EQ(s.addDeck, QRectF(432, 14, 110, 30));
  EXPECT_EQ(s.removeDeck, QRectF(16, 514, 110, 30));
  EXPECT_EQ(s.decks, QRectF(16, 54, 200, 448));
  EXPECT_EQ(s.placeKey, QRectF(228, 514, 110, 30));
  EXPECT_EQ(s.symbol.left(), 346);
  EXPECT_EQ(s.removeKey.left(), 464);
  EXPECT_EQ(s.preview, QRectF(228, 478, 28, 28));
  EXPECT_EQ(s.note.left(), 264);
  EXPECT_EQ(s.note.right(), 844);
  EXPECT_EQ(s.titleField, QRectF(228, 444, 616, 26));
  EXPECT_EQ(s.well, QRectF(228, 392, 616, 44));
  EXPECT_EQ(s.keys, QRectF(228, 54, 616, 326));
}

TEST(WindowLayout, SymbolPicker) {
  const auto p = WindowLayout::picker(QSizeF(760, 640), QSizeF(200, 26), QSizeF(120, 30), QSizeF(80, 16));
  EXPECT_EQ(p.search, QRectF(16, 16, 596, 26));
  EXPECT_EQ(p.appIcon, QRectF(624, 14, 120, 30));
  EXPECT_EQ(p.count, QRectF(18, 48, 726, 16));
  EXPECT_EQ(p.grid, QRectF(12, 70, 736, 558));
}

}  // namespace
