/*
 * Drives a WidgetWindow with mouse and key events and checks what the window shows, what the
 * WidgetBook holds and what its file says. Apart from the first one, the tests begin with open(),
 * which takes the starting layout as lines of name, column, row, width, height and page. They then
 * act on the window and read back pageText(), box(), file() or the fixture's counters asked_ and
 * changes_. The WidgetBoardDrag tests move and resize cards, with 36 pixels to a cell. Many
 * expected positions are exact pixels, so a change of layout or font size has to be matched here.
 */
#include "tests/widgets/widget_place_print.h"
#include "tests/windows/ink.h"
#include "tests/windows/widget_window_fixture.h"
#include "windows/widget_board_view.h"
#include "windows/widget_list_view.h"

#include <QFontInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace {

using Places = std::vector<WidgetPlace>;

// Every page of the board holds one widget that fills it.
QByteArray fullBoard() {
  QByteArray text;
  // Gives "stat 0 0 12 6 0" up to "stat 0 0 12 6 11". Twelve columns by six rows is the whole
  // grid, so no page keeps a free cell.
  for (int page = 0; page < 12; ++page) text += "stat 0 0 12 6 " + QByteArray::number(page) + "\n";
  return text;
}

class WidgetWindowTest : public WidgetWindowFixture {};

TEST_F(WidgetWindowTest, NothingIsBuiltBeforeTheFirstShow) {
  WidgetBook book(path());
  WidgetWindow window(book, [](const QString&) { return true; });
  // A language change may arrive before the window exists; it must neither fail nor build the
  // window early.
  window.applyLanguage();
  EXPECT_EQ(window.window(), nullptr);
  window.show();
  ASSERT_NE(window.window(), nullptr);
  EXPECT_TRUE(window.window()->isVisible());
  EXPECT_EQ(window.window()->windowTitle(), "Widgets");
  EXPECT_EQ(window.window()->size(), QSize(980, 700));
}

TEST_F(WidgetWindowTest, TheBoardLiesBelowThePageRow) {
  open("clock 0 0 4 2 0");
  const QWidget* board = child(QStringLiteral("boardScroll"));
  // The right edge is 404 + 564 = 968 and the bottom is 112 + 576 = 688, which leaves a margin of
  // 12 in the 980 × 700 window.
  EXPECT_EQ(board->geometry(), QRect(404, 112, 564, 576));
  for (const char* control : {"pageBack", "pageLabel", "pageForward"})
    EXPECT_FALSE(board->geometry().intersects(child(control)->geometry())) << control;
  // The extra 220 × 100 pixels go to the board in both directions, while the list keeps its width
  // of 380 and grows only in height.
  window_->window()->resize(1200, 800);
  EXPECT_EQ(board->geometry(), QRect(404, 112, 784, 676));
  EXPECT_EQ(child(QStringLiteral("listScroll"))->geometry(), QRect(12, 112, 380, 676));
}

TEST_F(WidgetWindowTest, PageButtonsStayWithinThePagesInUse) {
  open("stat 0 0 4 2 0");
  auto* back = child<QPushButton>(QStringLiteral("pageBack"));
  auto* forward = child<QPushButton>(QStringLiteral("pageForward"));
  EXPECT_EQ(pageText(), "1 / 1");
  // With a single page both buttons are at their end. The clicks must leave the shown page alone
  // and must not count as a change of the book.
  QTest::mouseClick(forward, Qt::LeftButton);
  QTest::mouseClick(back, Qt::LeftButton);
  EXPECT_EQ(pageText(), "1 / 1");
  EXPECT_EQ(book_->shownPage(), 0);
  EXPECT_EQ(changes_, 0);
}

TEST_F(WidgetWindowTest, AWidgetWithoutRoomOnPageZeroOpensTheNextPageAndLeavesItWhenRemoved) {
  // Chart is 8 × 3 cells. Any eight of the twelve columns include columns 4 to 7, which are taken
  // down to row 3, so only rows 4 and 5 are left: one row too few, and the chart goes to page 1.
  open("stat 0 0 4 2 0\nmeters 4 0 4 2 0\nclock 8 0 4 2 0\nnote 4 2 4 2 0");
  tick("chart", 1);
  EXPECT_EQ(asked_, std::vector<QString>{"chart"});
  EXPECT_TRUE(book_->contains("chart"));
  EXPECT_EQ(book_->placesCopy().back(), (WidgetPlace{"chart", 0, 0, 8, 3, 1}));
  EXPECT_EQ(pageText(), "2 / 2");
  EXPECT_EQ(book_->shownPage(), 1);
  EXPECT_TRUE(box("chart")->isChecked());

  QTest::mouseClick(child<QPushButton>(QStringLiteral("pageBack")), Qt::LeftButton);
  EXPECT_EQ(pageText(), "1 / 2");
  // Two clicks forward from page 1 of 2: the second one has nowhere to go and must leave the label
  // at "2 / 2".
  QTest::mouseClick(child<QPushButton>(QStringLiteral("pageForward")), Qt::LeftButton);
  QTest::mouseClick(child<QPushButton>(QStringLiteral("pageForward")), Qt::LeftButton);
  EXPECT_EQ(pageText(), "2 / 2");

  // Taking it off never runs the setup; the page it left goes away.
  tick("chart", 2);
  EXPECT_EQ(asked_.size(), 1u);
  EXPECT_FALSE(book_->contains("chart"));
  EXPECT_EQ(pageText(), "1 / 1");
  EXPECT_EQ(book_->shownPage(), 0);
}

TEST_F(WidgetWindowTest, ASetupThatIsCancelledLeavesTheBoxUntickedAndSendsNothing) {
  open("stat 0 0 4 2 0");
  answer_ = false;
  QCheckBox* weather = box("weather");
  // Clicks near the left edge, where the tick mark is, instead of the default middle of the
  // widget, because a QCheckBox reacts only over its mark and text and may be wider than both.
  QTest::mouseClick(weather, Qt::LeftButton, {}, QPoint(8, weather->height() / 2));
  // The answer is handled after the click returns, so the test spins until the setup was asked for
  // and the box is unticked. The box is looked up anew on each turn and may be missing for a
  // moment, hence the null check.
  ASSERT_TRUE(spinUntil([&] { return !asked_.empty() && box("weather") && !box("weather")->isChecked(); }, 30));
  EXPECT_EQ(asked_, std::vector<QString>{"weather"});
  EXPECT_FALSE(book_->contains("weather"));
  EXPECT_EQ(file(), "stat 0 0 4 2 0");
  EXPECT_EQ(changes_, 0);
}

TEST_F(WidgetWindowTest, ATickOnAFullBoardShowsTheBoxUnticked) {
  open(fullBoard());
  // The count stays at 12 pages afterwards: with every page full, the tick is turned down and no
  // thirteenth page is opened.
  tick("clock", 1);
  EXPECT_FALSE(book_->contains("clock"));
  ASSERT_TRUE(box("clock"));
  EXPECT_FALSE(box("clock")->isChecked());
  EXPECT_EQ(pageText(), "1 / 12");
}

TEST_F(WidgetWindowTest, ClosingHidesTheWindowAndShowingBringsItBackWithItsSearch) {
  open("stat 0 0 4 2 0");
  auto* search = child<QLineEdit>(QStringLiteral("search"));
  // The spaces around the word belong to the test: the list still finds its three boxes, and the
  // field must give the text back unchanged after hiding and showing.
  QTest::keyClicks(search, " Steam ");
  EXPECT_EQ(window_->window()->findChildren<QCheckBox*>().size(), 3);

  // Refused and hidden instead: the window stays for the next show.
  EXPECT_FALSE(window_->window()->close());
  EXPECT_FALSE(window_->window()->isVisible());

  window_->show();
  EXPECT_TRUE(window_->window()->isVisible());
  EXPECT_EQ(search->text(), " Steam ");
  EXPECT_EQ(window_->window()->findChildren<QCheckBox*>().size(), 3);
  EXPECT_TRUE(box("steam-library"));
}

TEST_F(WidgetWindowTest, AShrunkenWindowGetsItsSizeBackAtTheNextShow) {
  open("stat 0 0 4 2 0");
  // QWidget::resize() never goes below the minimum size, so the minimum is lifted first to let 700
  // × 500 take effect.
  window_->window()->setMinimumSize(0, 0);
  window_->window()->resize(700, 500);
  window_->show();
  EXPECT_EQ(window_->window()->size(), QSize(980, 700));
}

TEST_F(WidgetWindowTest, AnotherLanguageRepaintsTheTextsAndTheList) {
  open("stat 0 0 4 2 0");
  auto* search = child<QLineEdit>(QStringLiteral("search"));
  EXPECT_EQ(search->placeholderText(), "Suchen");
  EXPECT_EQ(box("clock")->text(), "Uhr");
  EXPECT_TRUE(child<QLabel>(QStringLiteral("note"))->text().startsWith("Ein Haken setzt"));
  // "&" is no mnemonic mark in a box's title.
  EXPECT_EQ(box("weather")->text().count('&') % 2, 0);

  store("en");
  window_->applyLanguage();
  EXPECT_EQ(search->placeholderText(), "Search");
  EXPECT_EQ(box("clock")->text(), "Clock");
  EXPECT_TRUE(child<QLabel>(QStringLiteral("note"))->text().startsWith("A tick places"));

  // The German word must find nothing once the language is English, which also brings up the text
  // for an empty list.
  QTest::keyClicks(search, "wetter");
  EXPECT_FALSE(box("clock"));
  bool none = false;
  for (const QLabel* label : window_->window()->findChildren<QLabel*>()) none |= label->text() == "No widgets";
  EXPECT_TRUE(none);
}

// The list as shown: its descriptions, group headers and boxes.
struct ListParts {
  std::vector<QLabel*> descriptions, headers, others;
  std::vector<QCheckBox*> boxes;
};

// Sorts the list's labels by their look, as they carry no object names here: word wrap marks a
// description, bold a group header, and what is left goes to others, such as the "No widgets"
// text. Only direct children count, so parts inside another widget are not picked up. The pointers
// are good only until the list is rebuilt, so call this again after a search or a language change.
ListParts listParts(const QWidget* window) {
  ListParts parts;
  const auto* list = window->findChild<WidgetListView*>();
  for (QWidget* child : list->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (auto* box = qobject_cast<QCheckBox*>(child)) {
      parts.boxes.push_back(box);
    } else if (auto* label = qobject_cast<QLabel*>(child)) {
      auto& into = label->wordWrap() ? parts.descriptions : label->font().bold() ? parts.headers : parts.others;
      into.push_back(label);
    }
  }
  return parts;
}

TEST_F(WidgetWindowTest, DescriptionsStayClearOfTheScrollBarFromTheFirstShow) {
  open("stat 0 0 4 2 0");
  QWidget* window = window_->window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  // Repeated for each state of the window. A failed ASSERT in here leaves the lambda, not the
  // test, so the later states are still checked.
  const auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    const auto* list = window->findChild<WidgetListView*>();
    auto* viewport = child<QScrollArea>(QStringLiteral("listScroll"))->viewport();
    // The width expected of a box. For a list 366 wide, w is 350 and a description takes 26 to 26
    // + 332 = 358, ending 8 before the list's edge. Below 316 the floor of 300 applies.
    const int w = std::max(list->width() - 16, 300);
    const ListParts parts = listParts(window);
    ASSERT_FALSE(parts.descriptions.empty());
    for (const QLabel* description : parts.descriptions) {
      EXPECT_EQ(description->geometry().left(), 26) << description->text().toStdString();
      EXPECT_EQ(description->width(), w - 18) << description->text().toStdString();
      // The scroll bar lies outside the viewport, so a right edge within the viewport's width is
      // clear of it.
      EXPECT_LE(description->mapTo(viewport, QPoint(description->width(), 0)).x(), viewport->width());
      // Laid out for the width it has, so no line runs on out of sight.
      EXPECT_EQ(description->height(), description->heightForWidth(description->width()));
    }
    for (const QCheckBox* box : parts.boxes) EXPECT_EQ(box->width(), w);
  };
  check("first show");
  window_->window()->close();
  window_->show();
  check("second show");
  store("ar");
  window_->applyLanguage();
  check("another language");
}

TEST_F(WidgetWindowTest, TextsAreSetInPixels) {
  open("weather 0 0 2 2 0");
  QWidget* window = window_->window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  // QFontInfo reports the font really in use, in pixels even where the size was set in points;
  // QFont::pixelSize() would give -1 there.
  const auto pixels = [](QWidget* widget) { return QFontInfo(widget->font()).pixelSize(); };
  EXPECT_EQ(pixels(child(QStringLiteral("note"))), 13);
  EXPECT_EQ(pixels(child(QStringLiteral("pageLabel"))), 13);
  ListParts parts = listParts(window);
  ASSERT_FALSE(parts.headers.empty());
  for (QLabel* header : parts.headers) EXPECT_EQ(pixels(header), 13) << header->text().toStdString();
  for (QCheckBox* box : parts.boxes) EXPECT_EQ(pixels(box), 13) << box->text().toStdString();
  for (QLabel* description : parts.descriptions) EXPECT_EQ(pixels(description), 11);
  QTest::keyClicks(child<QLineEdit>(QStringLiteral("search")), "nothing like it");
  // Collected anew, because the search has replaced what the list shows. The one label that is
  // neither wrapped nor bold is the text for an empty list.
  parts = listParts(window);
  ASSERT_EQ(parts.others.size(), 1u);
  EXPECT_EQ(pixels(parts.others.front()), 13);

  // The card title "Wetter" fits whole on a card two cells wide, drawn at
  // 12 px: its ink is as wide and as high as the word's at that size.
  auto* board = window->findChild<WidgetBoardView*>();
  const QImage shot = Ink::shot(board);
  const QRectF card = WidgetBoardView::cardRect({"weather", 0, 0, 2, 2, 0});
  const QRect text = card.adjusted(8, 8, -8, -8).toAlignedRect();
  // A point of the card away from the title gives its background colour; whatever differs from it
  // in the top 24 pixels of the text area counts as the title's ink.
  const QColor wash = shot.pixelColor(text.left() + 2, text.bottom() - 12);
  const QRect ink = Ink::bounds(shot, QRect(text.left(), text.top(), text.width(), 24), wash);
  QFont font = board->font();
  font.setPixelSize(12);
  font.setWeight(QFont::DemiBold);
  const QRect word = QFontMetrics(font).tightBoundingRect(QStringLiteral("Wetter"));
  // A shortened title would be clearly narrower than the whole word. The 2 pixels of slack allow
  // for smoothed edges.
  EXPECT_NEAR(ink.width(), word.width(), 2);
  EXPECT_NEAR(ink.height(), word.height(), 2);
}

TEST_F(WidgetWindowTest, SecondaryTextsFollowAPaletteChange) {
  open("stat 0 0 4 2 0");
  QWidget* window = window_->window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  QPalette palette = window->palette();
  const QColor red(220, 0, 0);
  palette.setColor(QPalette::PlaceholderText, red);
  window->setPalette(palette);
  // The smallest distance to red over all pixels of the widget. Smoothed letters blend with the
  // background, so the test looks at the closest pixel and accepts anything under 40 instead of
  // asking for pure red.
  const auto reddest = [&](QWidget* widget) {
    const QImage shot = Ink::shot(widget);
    int best = 255;
    for (int y = 0; y < shot.height(); ++y) {
      for (int x = 0; x < shot.width(); ++x) best = std::min(best, Ink::distance(shot.pixelColor(x, y), red));
    }
    return best;
  };
  EXPECT_LT(reddest(child(QStringLiteral("note"))), 40);
  const ListParts parts = listParts(window);
  ASSERT_FALSE(parts.descriptions.empty());
  EXPECT_LT(reddest(parts.descriptions.front()), 40);
  EXPECT_LT(reddest(parts.headers.front()), 40);
}

// Mouse helpers in the board view's own coordinates. They look the view up on each call, so open()
// must have run before. first() returns a copy of the first place, which does not follow later
// moves.
class WidgetBoardDrag : public WidgetWindowFixture {
protected:
  WidgetBoardView* board() const { return window_->window()->findChild<WidgetBoardView*>(); }
  void press(QPoint at, Qt::MouseButton button = Qt::LeftButton) { QTest::mousePress(board(), button, {}, at); }
  void moveTo(QPoint at) { QTest::mouseMove(board(), at); }
  void release(QPoint at, Qt::MouseButton button = Qt::LeftButton) { QTest::mouseRelease(board(), button, {}, at); }
  WidgetPlace first() const { return book_->placesCopy().front(); }
};

TEST_F(WidgetBoardDrag, ACardFollowsThePointerInWholeCellsFromWhereTheDragStarted) {
  open("clock 2 0 4 2 0");
  const QPoint start(100, 40);
  press(start);
  moveTo(start + QPoint(50, 0));  // 1.4 cells
  EXPECT_EQ(first(), (WidgetPlace{"clock", 3, 0, 4, 2, 0}));
  moveTo(start + QPoint(54, 0));  // 1.5 cells
  EXPECT_EQ(first(), (WidgetPlace{"clock", 4, 0, 4, 2, 0}));
  // Offsets count from the press, not from the last move: -54 pixels are -1.5 cells, rounded away
  // from zero to -2, so column 2 becomes 0, and 36 pixels are one row down.
  moveTo(start + QPoint(-54, 36));
  EXPECT_EQ(first(), (WidgetPlace{"clock", 0, 1, 4, 2, 0}));
  // The book's place follows the pointer during the drag, but the change is reported once, at the
  // release.
  EXPECT_EQ(changes_, 0);
  release(start + QPoint(-54, 36));
  EXPECT_EQ(changes_, 1);
  EXPECT_EQ(file(), "clock 0 1 4 2 0");
}

TEST_F(WidgetBoardDrag, TheCornerResizesWithinTheGrid) {
  open("clock 0 0 4 2 0");
  const QPoint corner(140, 70);
  press(corner);
  // Three cells less each way would leave 1 × -1, and the card stops at 2 × 2. Ten rows more would
  // make 12, and it stops at the grid's 6.
  moveTo(corner - QPoint(108, 108));
  EXPECT_EQ(first(), (WidgetPlace{"clock", 0, 0, 2, 2, 0}));
  moveTo(corner + QPoint(0, 360));
  EXPECT_EQ(first(), (WidgetPlace{"clock", 0, 0, 4, 6, 0}));
  release(corner + QPoint(0, 360));
  EXPECT_EQ(changes_, 1);
}

TEST_F(WidgetBoardDrag, ACardStopsAtAnotherOfItsPageButNotAtOneOfAnotherPage) {
  open("clock 0 0 4 2 0\nstat 6 0 4 2 0\nmoon 4 0 4 2 1");
  const QPoint start(40, 40);
  press(start);
  // At column 1 the clock already covers column 4, where moon lies on page 1, so this step fails
  // if pages are mixed up. Column 2 ends right before stat at column 6; column 3 would overlap it,
  // so the card stays at 2.
  moveTo(start + QPoint(36, 0));
  moveTo(start + QPoint(72, 0));
  moveTo(start + QPoint(108, 0));  // would cover the stat card
  EXPECT_EQ(first(), (WidgetPlace{"clock", 2, 0, 4, 2, 0}));
  release(start + QPoint(108, 0));
  EXPECT_EQ(changes_, 1);
}

TEST_F(WidgetBoardDrag, OnlyALeftPressOnACardStartsADrag) {
  open("clock 0 0 4 2 0");
  press(QPoint(300, 150));  // an empty cell
  release(QPoint(300, 150));
  EXPECT_EQ(changes_, 0);
  press(QPoint(40, 40), Qt::RightButton);
  // Two whole cells to the right, enough to move the card if the right button could start a drag.
  moveTo(QPoint(112, 40));
  release(QPoint(112, 40), Qt::RightButton);
  EXPECT_EQ(first(), (WidgetPlace{"clock", 0, 0, 4, 2, 0}));
  EXPECT_EQ(changes_, 0);
  // A click on a card without moving still reports the end of the drag.
  press(QPoint(40, 40));
  release(QPoint(40, 40));
  EXPECT_EQ(changes_, 1);
}

TEST_F(WidgetBoardDrag, AHandEditedCardAtTheLimitsIsPulledOntoTheGrid) {
  open("clock 0 0 4 2 0\nstat 9223372036854775807 0 9223372036854775807 2 1");
  QTest::mouseClick(child<QPushButton>(QStringLiteral("pageForward")), Qt::LeftButton);
  ASSERT_EQ(book_->shownPage(), 1);
  // Its card lies far outside the view; the one on page 0 is not on this page.
  press(QPoint(40, 40));
  release(QPoint(40, 40));
  EXPECT_EQ(changes_, 0);
  ASSERT_EQ(book_->placesCopy().size(), 2u);
  // One step right from the largest qint64 must stay there instead of overflowing. The book's
  // move() then brings the place back onto the grid, with the width cut to 12 and the column set
  // to 0.
  const WidgetPlace dragged = WidgetBoardView::stepped(book_->placesCopy()[1], 1, 0, false);
  EXPECT_EQ(dragged.x, std::numeric_limits<qint64>::max());
  EXPECT_TRUE(book_->move(dragged));
  EXPECT_EQ(book_->placesCopy()[1], (WidgetPlace{"stat", 0, 0, 12, 2, 1}));
}

}  // namespace
