#include "windows/program_window.h"

#include "typing/desk_macro.h"
#include "windows/window_root.h"
#include "windows/board_geometry.h"
#include "windows/macro_bar.h"
#include "windows/pick_cell.h"
#include "windows/preview_board.h"
#include "windows/program_list.h"

#include "tests/support/private_display.h"
#include "tests/support/spin.h"
#include "tests/windows/ink.h"
#include "tests/windows/window_fixture.h"

#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTest>

namespace {

PrivateDisplay display;

class ProgramWindowTest : public WindowFixture {
protected:
  void SetUp() override {
    WindowFixture::SetUp();
    window = std::make_unique<ProgramWindow>(map);
    window->onAssign = [this] { ++assigned; };
  }
  void TearDown() override {
    window.reset();
    WindowFixture::TearDown();
  }

  int row(const QString& name) const { return window->programs()->row(app(name)); }
  bool ticked(const QString& name) const {
    return window->programs()->index(row(name)).data(Qt::CheckStateRole).toInt() == Qt::Checked;
  }
  void clickRow(const QString& name) {
    QListView* table = window->table();
    const QModelIndex index = window->programs()->index(row(name));
    table->scrollTo(index);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(index).center());
  }
  QStringList cards() const {
    QStringList ids;
    for (const auto& item : window->board()->items()) ids << item.id;
    return ids;
  }
  // Clicks the close badge of a card, turning to its page first.
  void closeCard(const QString& id) {
    PreviewBoard* board = window->board();
    board->reveal(id);
    const int index = int(cards().indexOf(id));
    const int per = BoardGeometry::perPage(board->columns(), board->rows());
    const QRectF badge = BoardGeometry::closeArea(board->slotRect(index - board->page() * per));
    QTest::mouseClick(board, Qt::LeftButton, {}, badge.center().toPoint());
  }
  QString noPhone() const { return QStringLiteral("Verbinde das Handy. Die Haken gelten für dieses Smartphone."); }

  std::unique_ptr<ProgramWindow> window;
  int assigned = 0;
};

TEST_F(ProgramWindowTest, TheNoteAndTheListsFollowThePhones) {
  window->show();
  EXPECT_EQ(window->note()->text(), noPhone());
  EXPECT_EQ(window->note()->textFormat(), Qt::PlainText);
  // A phone's name is shown as it stands, never as markup.
  map->seen(QStringLiteral("P1"), QStringLiteral("<b>Pixel</b> & Co"));
  const QString first =
      QStringLiteral("Buttons für <b>Pixel</b> & Co. Ein anderer Rechner behält seine eigene Auswahl.");
  ASSERT_TRUE(spinUntil([&] { return window->note()->text() == first; }));
  clickRow("alpha");
  EXPECT_TRUE(ticked("alpha"));

  // A second phone brings its own, empty, selection.
  map->seen(QStringLiteral("P2"), QStringLiteral("Ben"));
  ASSERT_TRUE(spinUntil([&] { return window->note()->text().contains("Ben"); }));
  EXPECT_FALSE(ticked("alpha"));
  EXPECT_TRUE(cards().isEmpty());
  EXPECT_FALSE(window->emptyRight()->isHidden());

  // Only macros differ: the preview and the macro bar follow.
  map->setEnabled(DeskMacro(DeskMacro::mute).id(), true);
  map->seen(QStringLiteral("P2"), QStringLiteral("Ben"));
  ASSERT_TRUE(spinUntil([&] { return cards() == QStringList{DeskMacro(DeskMacro::mute).id()}; }));
  for (const auto& [macro, button] : window->macroBar()->buttons()) {
    EXPECT_EQ(button->isChecked(), macro.kind() == DeskMacro::mute);
  }

  map->seen(QStringLiteral("P1"), QStringLiteral("Anna"));
  ASSERT_TRUE(spinUntil([&] { return cards() == QStringList{app("alpha")}; }));
  EXPECT_TRUE(ticked("alpha"));
  EXPECT_EQ(window->countLabel()->text(), "1");
  EXPECT_EQ(assigned, 1);
}

TEST_F(ProgramWindowTest, TickingTurnsThePageClosingUnticksAndKeepsTheScroll) {
  addPrograms(30);
  for (const DeskMacro& macro : DeskMacro::allCases()) map->setEnabled(macro.id(), true);
  map->setEnabled(app("beta"), true);
  window->show();
  EXPECT_EQ(cards().size(), 9);
  EXPECT_EQ(window->board()->page(), 0);

  clickRow("Extra 30");
  EXPECT_EQ(assigned, 1);
  EXPECT_TRUE(map->isEnabled(app("Extra 30")));
  EXPECT_EQ(cards().size(), 10);
  EXPECT_EQ(window->board()->page(), 1);  // the page of the new card
  window->board()->reveal(app("beta"));
  clickRow("beta");  // unticking leaves the page alone
  EXPECT_FALSE(map->isEnabled(app("beta")));
  EXPECT_EQ(window->board()->page(), 1);

  // The table stays where it was scrolled to when a card is closed.
  QScrollBar* scroll = window->table()->verticalScrollBar();
  ASSERT_GT(scroll->maximum(), 0);
  scroll->setValue(scroll->maximum());
  const int place = scroll->value();
  closeCard(app("Extra 30"));
  EXPECT_FALSE(map->isEnabled(app("Extra 30")));
  EXPECT_FALSE(ticked("Extra 30"));
  EXPECT_EQ(scroll->value(), place);
  const QString mute = DeskMacro(DeskMacro::mute).id();
  closeCard(mute);
  EXPECT_FALSE(map->isEnabled(mute));
  for (const auto& [macro, button] : window->macroBar()->buttons()) {
    EXPECT_EQ(button->isChecked(), macro.id() != mute);
  }
  EXPECT_EQ(assigned, 4);

  // The macro bar ticks too.
  QTest::mouseClick(window->macroBar()->buttons()[2].second, Qt::LeftButton);
  EXPECT_TRUE(map->isEnabled(mute));
  EXPECT_EQ(cards().last(), mute);
  EXPECT_EQ(assigned, 5);
}

// The window opens at the top of its list, the first time and again after
// the list was scrolled and the window closed.
TEST_F(ProgramWindowTest, ItOpensAtTheTopOfItsList) {
  addPrograms(30);
  for (const char* round : {"first", "again"}) {
    SCOPED_TRACE(round);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->window()));
    QScrollBar* scroll = window->table()->verticalScrollBar();
    // Once the rows are laid out, whenever that is.
    ASSERT_TRUE(spinUntil([&] { return scroll->maximum() > 0; }, 10));
    QCoreApplication::processEvents();
    EXPECT_EQ(scroll->value(), 0);
    EXPECT_EQ(window->table()->indexAt(QPoint(4, 4)).row(), 0);
    scroll->setValue(scroll->maximum());
    window->finish();
  }
}

TEST_F(ProgramWindowTest, DraggingOntoTheLastSlotMovesToTheEnd) {
  for (const char* name : {"alpha", "beta", "Editor"}) map->setEnabled(app(name), true);
  window->show();
  PreviewBoard* board = window->board();
  const QPoint from = board->slotRect(0).center().toPoint(), to = board->slotRect(2).center().toPoint();
  QTest::mousePress(board, Qt::LeftButton, {}, from);
  QTest::mouseMove(board, to);
  QTest::mouseRelease(board, Qt::LeftButton, {}, to);
  EXPECT_EQ(map->selection(), (QStringList{app("beta"), app("Editor"), app("alpha")}));
  EXPECT_EQ(cards(), map->selection());
  EXPECT_EQ(assigned, 1);
}

TEST_F(ProgramWindowTest, TheGridBecomesFourByTwoWithoutAnAssign) {
  map->setGrid(2, 3);
  window->show();
  EXPECT_EQ(map->grid(), (std::pair{4, 2}));
  EXPECT_EQ(assigned, 0);
  // Ids that name nothing get no card but stay in the model.
  map->setEnabled(QStringLiteral("/nowhere/gone.desktop"), true);
  window->show();
  EXPECT_TRUE(cards().isEmpty());
  EXPECT_TRUE(map->isEnabled(QStringLiteral("/nowhere/gone.desktop")));
}

TEST_F(ProgramWindowTest, ReturnAndCloseHideTheSameWindow) {
  EXPECT_EQ(window->window(), nullptr);  // nothing is built before show()
  window->applyLanguage();
  window->show();
  WindowRoot* root = window->window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(root));
  EXPECT_EQ(root->size(), QSize(980, 700));
  EXPECT_EQ(root->minimumSize(), QSize(860, 560));
  EXPECT_EQ(root->windowTitle(), "Programme zuordnen");
  QTest::keyClick(root, Qt::Key_Return);
  EXPECT_FALSE(root->isVisible());

  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(root));
  EXPECT_FALSE(root->close());
  EXPECT_FALSE(root->isVisible());
  window->show();
  EXPECT_EQ(window->window(), root);
  EXPECT_TRUE(root->isVisible());
  QTest::mouseClick(window->okButton(), Qt::LeftButton);
  EXPECT_FALSE(root->isVisible());
}

// Both right-to-left languages of the table, Arabic and Urdu.
TEST_F(ProgramWindowTest, RightToLeftForArabicAndUrduAndBack) {
  window->show();
  WindowRoot* root = window->window();
  const auto okOnTheRight = [&] { return window->okButton()->geometry().center().x() > root->width() / 2; };
  EXPECT_TRUE(okOnTheRight());
  for (const char* language : {"ar", "ur"}) {
    SCOPED_TRACE(language);
    Tongue::setCode(QString::fromLatin1(language));
    window->applyLanguage();
    EXPECT_EQ(root->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(window->macroBar()->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(window->board()->layoutDirection(), Qt::LeftToRight);
    EXPECT_FALSE(okOnTheRight());
    EXPECT_NE(window->okButton()->text(), "OK");
    Tongue::setCode(QStringLiteral("en"));
    window->applyLanguage();
    EXPECT_EQ(root->layoutDirection(), Qt::LeftToRight);
    EXPECT_TRUE(okOnTheRight());
    EXPECT_EQ(root->windowTitle(), "Assign programs");
  }
}

TEST_F(ProgramWindowTest, HoverTintAndPaletteSwitchShowInThePixels) {
  window->show();
  WindowRoot* root = window->window();
  root->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(root));
  QListView* table = window->table();
  const QRect rowRect = table->visualRect(window->programs()->index(row("beta")));
  const QPoint spot(rowRect.right() - 4, rowRect.center().y());  // clear of box, icon and name
  const auto pixel = [&] { return table->viewport()->grab().toImage().pixelColor(spot); };
  QTest::mouseMove(table->viewport(), QPoint(spot.x(), table->visualRect(window->programs()->index(0)).center().y()));
  const QColor plain = pixel();
  QTest::mouseMove(table->viewport(), spot);
  ASSERT_TRUE(spinUntil([&] { return pixel() != plain; }));
  EXPECT_LT(pixel().lightness(), plain.lightness());

  // A new palette repaints from its own roles.
  QPalette dark = root->palette();
  dark.setColor(QPalette::Base, QColor(20, 30, 40));
  root->setPalette(dark);
  QWidget* card = window->board()->parentWidget();
  const QImage shot = card->grab().toImage();
  EXPECT_EQ(shot.pixelColor(card->width() - 6, 24), QColor(20, 30, 40));
}

TEST_F(ProgramWindowTest, NamesStandBesideTheirPicturesInEitherDirection) {
  // A name in the other script than the language's reads from the same edge.
  ASSERT_TRUE(xdg.addProgram(QStringLiteral("arabic.desktop"), QStringLiteral("محرر النصوص")));
  struct Case {
    const char* language;
    const char* program;
  };
  const Case cases[] = {
      {"de", "alpha"}, {"de", "محرر النصوص"}, {"ar", "alpha"}, {"ar", "محرر النصوص"}, {"ur", "alpha"},
  };
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window->window()));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.language << " " << c.program);
    Tongue::setCode(QString::fromLatin1(c.language));
    window->applyLanguage();
    QListView* table = window->table();
    const QModelIndex index = window->programs()->index(row(QString::fromUtf8(c.program)));
    table->scrollTo(index);
    QStyleOptionViewItem option;
    option.initFrom(table);
    option.rect = table->visualRect(index);
    const PickCell::Parts parts = PickCell::parts(option);
    const bool rtl = table->layoutDirection() == Qt::RightToLeft;
    EXPECT_EQ(rtl, std::string(c.language) != "de");
    const QImage shot = Ink::shot(table->viewport());
    const QRect ink = Ink::bounds(shot, parts.name, table->palette().color(QPalette::Base));
    ASSERT_FALSE(ink.isNull());
    // The name starts at the edge next to the picture.
    if (rtl) {
      EXPECT_GE(ink.right(), parts.name.right() - 3);
      EXPECT_LT(parts.name.right(), parts.icon.left());
    } else {
      EXPECT_LE(ink.left(), parts.name.left() + 3);
      EXPECT_GT(parts.name.left(), parts.icon.right());
    }
  }
}

TEST_F(ProgramWindowTest, TheLiftedCardIsALightTintWithItsShadowOutside) {
  for (const char* name : {"alpha", "beta", "Editor"}) map->setEnabled(app(name), true);
  window->show();
  WindowRoot* root = window->window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(root));
  PreviewBoard* board = window->board();
  const QRectF slot = board->slotRect(0);
  const QPoint from = slot.center().toPoint(), offset(4, 3);
  QTest::mousePress(board, Qt::LeftButton, {}, from);
  QTest::mouseMove(board, from + offset);
  ASSERT_TRUE(board->dragging());
  const QImage shot = Ink::shot(board);
  // The lifted card: its slot moved with the pointer, 4.5 % larger on each
  // side, then drawn 2 inside that. A spot clear of the picture and the name:
  const QRectF lifted = slot.translated(offset).adjusted(-slot.width() * 0.045, -slot.height() * 0.045,
                                                         slot.width() * 0.045, slot.height() * 0.045)
                            .adjusted(2, 2, -2, -2);
  const QPoint inside(int(lifted.left() + 0.1 * lifted.width()), int(lifted.center().y()));
  const QPalette& colours = board->palette();
  // The gap mark of its own slot lies under it.
  const QColor under = Ink::blend(colours.color(QPalette::Base), colours.color(QPalette::WindowText), 0.06);
  const QColor tint = Ink::blend(under, colours.color(QPalette::Highlight), 0.16);
  EXPECT_LE(Ink::distance(shot.pixelColor(inside), tint), 4) << shot.pixelColor(inside).name().toStdString();
  // The shadow falls below the card, outside it.
  const QPoint below(int(lifted.center().x()), int(lifted.bottom()) + 3);
  EXPECT_LT(shot.pixelColor(below).lightness(), colours.color(QPalette::Base).lightness() - 8);
  QTest::mouseRelease(board, Qt::LeftButton, {}, from + offset);
}

TEST_F(ProgramWindowTest, TheTableStaysInsideItsCardsRoundedBorder) {
  addPrograms(30);
  window->show();
  WindowRoot* root = window->window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(root));
  QListView* table = window->table();
  ASSERT_TRUE(table->verticalScrollBar()->isVisible());
  for (const char* language : {"de", "ar"}) {
    SCOPED_TRACE(language);
    Tongue::setCode(QString::fromLatin1(language));
    window->applyLanguage();
    QWidget* card = table->parentWidget();
    const QImage shot = Ink::shot(card);
    const QColor border = card->palette().color(QPalette::Mid);
    const QColor window = root->palette().color(QPalette::Window);
    const int w = card->width(), h = card->height();
    // Both side borders show beside the rows and the scroll bar.
    for (const int x : {0, w - 1}) {
      EXPECT_LE(Ink::distance(shot.pixelColor(x, h / 2), border), 12) << x;
    }
    // Outside the rounded corners lies the window.
    for (const QPoint corner : {QPoint(1, h - 2), QPoint(w - 2, h - 2)}) {
      EXPECT_LE(Ink::distance(shot.pixelColor(corner), window), 12) << corner.x();
    }
  }
}

// A card as the screen shows it: the X server's own pixels, after every
// mask and child window has had its say.
QImage onScreen(QWidget* widget) {
  const QPoint at = widget->mapToGlobal(QPoint(0, 0));
  return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), widget->width(), widget->height()).toImage();
}

// The largest difference between a card's lower left corner (the square its
// 12-point rounding takes) and its lower right one seen in a mirror: a scroll
// bar run through one of them shows.
int cornerDifference(const QImage& card) {
  const int side = 12, w = card.width(), h = card.height();
  int worst = 0;
  for (int y = h - side; y < h; ++y)
    for (int x = 0; x < side; ++x)
      worst = std::max(worst, Ink::distance(card.pixelColor(x, y), card.pixelColor(w - 1 - x, y)));
  return worst;
}

// On the screen, the list's card has two lower corners alike, its rounded
// border whole beside the scroll bar, as the preview's card has, in either
// direction.
TEST_F(ProgramWindowTest, BothCardsLowerCornersLookAlikeOnTheScreen) {
  addPrograms(30);
  window->show();
  WindowRoot* root = window->window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(root));
  QListView* table = window->table();
  ASSERT_TRUE(spinUntil([&] { return table->verticalScrollBar()->isVisible(); }, 10));
  for (const char* language : {"de", "ar"}) {
    SCOPED_TRACE(language);
    Tongue::setCode(QString::fromLatin1(language));
    window->applyLanguage();
    QWidget* list = table->parentWidget();
    QWidget* preview = window->board()->parentWidget();
    int listDifference = -1, previewDifference = -1;
    // Once the screen shows the window as laid out in this direction.
    spinUntil([&] {
      listDifference = cornerDifference(onScreen(list));
      previewDifference = cornerDifference(onScreen(preview));
      return listDifference <= 12 && previewDifference <= 12;
    }, 10);
    EXPECT_LE(previewDifference, 12);
    EXPECT_LE(listDifference, 12);
  }
}

TEST_F(ProgramWindowTest, TheMacroTitleKeepsItsGapInEitherDirection) {
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window->window()));
  for (const char* language : {"de", "en", "ar"}) {
    SCOPED_TRACE(language);
    Tongue::setCode(QString::fromLatin1(language));
    window->applyLanguage();
    MacroBar* bar = window->macroBar();
    const QImage shot = Ink::shot(bar);
    const QRect title = bar->title()->geometry();
    const QColor background = window->window()->palette().color(QPalette::Window);
    const QRect ink = Ink::bounds(shot, title, background);
    ASSERT_FALSE(ink.isNull());
    const int button = bar->buttons().front().second->geometry().left();
    EXPECT_GE(button - (ink.right() + 1), 7) << ink.right() << " " << button;
    EXPECT_GE(ink.left(), 0);
  }
}

}  // namespace
