/*
 * Drives a symbol picker window with synthetic keys and clicks and compares what it lists, counts
 * and reports with the symbol catalog. The fixture appends each name passed to onChoose to a list,
 * so a test can check both which symbol was chosen and how often. Tests that click or measure a
 * cell first wait until the window is exposed, because cell rectangles depend on a finished
 * layout.
 */
#include "windows/symbol_picker.h"

#include "programs/symbol_catalog.h"
#include "windows/window_root.h"

#include "tests/support/private_display.h"
#include "tests/windows/window_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

namespace {

PrivateDisplay display;

class SymbolPickerTest : public WindowFixture {
protected:
  void SetUp() override {
    WindowFixture::SetUp();
    picker.onChoose = [this](const QString& name) { chosen << name; };
  }
  void type(const QString& text) { QTest::keyClicks(picker.search(), text); }
  void clickCell(int i) {
    QListView* grid = picker.grid();
    const QRect cell = grid->visualRect(grid->model()->index(i, 0));
    // visualRect answers in viewport coordinates, so the click must go to the viewport and not to
    // the grid around it.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  }

  SymbolPicker picker;
  QStringList chosen;
};

TEST_F(SymbolPickerTest, SearchesCountsAndStartsAfreshEachTime) {
  const QStringList all = SymbolCatalog::names();
  ASSERT_FALSE(all.isEmpty());
  picker.show();
  EXPECT_EQ(picker.window()->windowTitle(), "Symbol wählen");
  EXPECT_EQ(picker.window()->size(), QSize(760, 640));
  EXPECT_EQ(picker.shown(), all);
  EXPECT_EQ(picker.count()->text(), QString::number(all.size()) + " Symbole");
  EXPECT_EQ(picker.grid()->model()->rowCount(), all.size());

  // The symbol's name does not contain this word, so the match has to come from more than the
  // name.
  type("kopieren");
  EXPECT_TRUE(picker.shown().contains("edit-copy"));
  EXPECT_LT(picker.shown().size(), all.size());
  // Typed keys add to the text already there; without this the search would be "kopierenzzqx".
  picker.search()->clear();
  type("zzqx");
  EXPECT_EQ(picker.count()->text(), "0 Symbole");
  EXPECT_EQ(picker.grid()->model()->rowCount(), 0);

  // The window closes with "zzqx" still typed, so the empty field below shows that show() resets
  // the search.
  picker.window()->close();
  EXPECT_FALSE(picker.window()->isVisible());
  EXPECT_TRUE(chosen.isEmpty());
  picker.show();
  EXPECT_TRUE(picker.search()->text().isEmpty());
  EXPECT_EQ(picker.shown(), all);
  // A tool tip is the name, as plain text.
  EXPECT_EQ(picker.grid()->model()->index(0, 0).data(Qt::ToolTipRole).toString(), all.first().toHtmlEscaped());
}

TEST_F(SymbolPickerTest, AClickChoosesAndHides) {
  picker.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(picker.window()));
  clickCell(1);
  EXPECT_EQ(chosen, QStringList{SymbolCatalog::names().at(1)});
  EXPECT_FALSE(picker.window()->isVisible());
  // The same symbol again is a choice too.
  picker.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(picker.window()));
  clickCell(1);
  EXPECT_EQ(chosen.size(), 2);
  picker.show();
  QTest::mouseClick(picker.appIcon(), Qt::LeftButton);
  EXPECT_EQ(chosen.last(), "");
  EXPECT_FALSE(picker.window()->isVisible());
}

// The cells lie 8 inside the grid's edges and 4 apart, as the window lays
// them out.
TEST_F(SymbolPickerTest, TheCellsLieEightInsideTheGrid) {
  picker.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(picker.window()));
  QListView* grid = picker.grid();
  ASSERT_GT(grid->model()->rowCount(), 1);
  const auto onGrid = [grid](int row) {
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    return QRect(grid->viewport()->mapTo(grid, cell.topLeft()), cell.size());
  };
  const QRect first = onGrid(0);
  EXPECT_EQ(first.topLeft(), QPoint(8, 8));
  // QRect::right() is left + width - 1, hence the extra 1: for width w, (12 + w) - (7 + w) - 1 =
  // 4.
  EXPECT_EQ(onGrid(1).left() - first.right() - 1, 4);
  EXPECT_EQ(onGrid(1).top(), first.top());
}

}  // namespace
