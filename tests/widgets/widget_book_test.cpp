/*
 * Drives WidgetBook through a real widgets.txt and checks both the places in memory and the bytes
 * left on disk. Loading is also a write: the constructor parses the file, repairs or drops lines
 * and stores the normalized text, so a test can read the file right after building a book. Later
 * edits go through set and move, which rewrite the file when they succeed. Expected positions
 * follow from a grid of 12 × 6 cells a page, searched row by row and then page by page.
 */
#include "widgets/widget_book.h"

#include "platform/core/files.h"
#include "tests/language/language_fixture.h"
#include "tests/widgets/widget_place_print.h"
#include "widgets/widget_layout.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <optional>

namespace {

using Places = std::vector<WidgetPlace>;

class WidgetBookTest : public LanguageFixture {
protected:
  QString path() const { return Files::appSupport() + "/widgets.txt"; }
  // The marker keeps a missing file apart from an empty one, which several tests expect.
  QByteArray file() const { return Files::read(path()).value_or("<missing>"); }
  // A book loaded from a file holding `contents`.
  std::unique_ptr<WidgetBook> book(const QByteArray& contents) {
    // Overwrites whatever an earlier book left, so one test can load many contents in turn.
    EXPECT_TRUE(Files::writePlain(path(), contents));
    return std::make_unique<WidgetBook>(path());
  }
};

// Relies on the data folder holding no widgets.txt yet; a missing file, unlike an empty one,
// brings the defaults.
TEST_F(WidgetBookTest, WithoutAFileTheDefaultWidgetsArePlacedAndWritten) {
  WidgetBook book(path());
  EXPECT_EQ(book.placesCopy(), (Places{{"stat", 0, 0, 4, 2, 0}, {"meters", 4, 0, 4, 2, 0}}));
  EXPECT_EQ(file(), "stat 0 0 4 2 0\nmeters 4 0 4 2 0");
  EXPECT_EQ(book.shownPage(), 0);
}

TEST_F(WidgetBookTest, AFileWithoutLinesIsAnEmptyBoard) {
  for (const QByteArray& contents : {QByteArray(), QByteArray("\n\n"), QByteArray("\r\n")}) {
    const auto loaded = book(contents);
    EXPECT_TRUE(loaded->placesCopy().empty()) << contents.toHex().constData();
    EXPECT_EQ(file(), "");
    // A board without places still counts one page.
    EXPECT_EQ(loaded->pageCount(), 1);
  }
}

TEST_F(WidgetBookTest, AFileThatIsNoTextGivesTheDefaults) {
  // The two last bytes are not valid UTF-8, and they discard the whole file, including the clock
  // line's four good numbers.
  const auto loaded = book("clock 0 0 4 2 \xff\xfe");
  EXPECT_EQ(loaded->placesCopy(), (Places{{"stat", 0, 0, 4, 2, 0}, {"meters", 4, 0, 4, 2, 0}}));
}

// A line is a kind, x, y, width and height, then an optional page. Sizes below 2 grow to 2, but a
// negative x or a size beyond the grid is kept as read: 20 × 9 stays 20 × 9. A missing, negative
// or unreadable page becomes 0, and pieces after the page are ignored.
TEST_F(WidgetBookTest, LinesAreReadAndTheFileIsWrittenBackNormalized) {
  struct Case {
    const char* contents;
    Places places;
    const char* written;
  };
  const Case cases[] = {
      {"clock 0 0 1 1", {{"clock", 0, 0, 2, 2, 0}}, "clock 0 0 2 2 0"},
      {"clock -3 0 4 2", {{"clock", -3, 0, 4, 2, 0}}, "clock -3 0 4 2 0"},
      {"clock +1 +0 +20 +9 +2", {{"clock", 1, 0, 20, 9, 2}}, "clock 1 0 20 9 2"},
      {"clock   1  0 4 2  ", {{"clock", 1, 0, 4, 2, 0}}, "clock 1 0 4 2 0"},
      {"clock 0 0 4 2 -1", {{"clock", 0, 0, 4, 2, 0}}, "clock 0 0 4 2 0"},
      {"clock 0 0 4 2 abc", {{"clock", 0, 0, 4, 2, 0}}, "clock 0 0 4 2 0"},
      {"clock 0 0 4 2 3 extra", {{"clock", 0, 0, 4, 2, 3}}, "clock 0 0 4 2 3"},
      {"clock 0 0 4 2 9223372036854775807",
       {{"clock", 0, 0, 4, 2, 9223372036854775807}},
       "clock 0 0 4 2 9223372036854775807"},
      // Carriage-return line ends read like plain ones.
      {"clock 0 0 4 2 3\r\nnote 4 0 4 3 1\r\n",
       {{"clock", 0, 0, 4, 2, 3}, {"note", 4, 0, 4, 3, 1}},
       "clock 0 0 4 2 3\nnote 4 0 4 3 1"},
      // As a Windows editor saves it.
      {"\xef\xbb\xbfnote 0 0 4 3 1\r\n", {{"note", 0, 0, 4, 3, 1}}, "note 0 0 4 3 1"},
      // Unknown kinds, a different case, a tab and a blank line are dropped.
      {"Clock 0 0 4 2\ngauge 0 0 4 4\n   \nclock\t0 0 4 2\nbogus\nnote 0 0 4 3",
       {{"note", 0, 0, 4, 3, 0}},
       "note 0 0 4 3 0"},
      // Two lines of one kind stay two places.
      {"clock 0 0 4 2\nclock 0 0 4 2",
       {{"clock", 0, 0, 4, 2, 0}, {"clock", 0, 0, 4, 2, 0}},
       "clock 0 0 4 2 0\nclock 0 0 4 2 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents);
    EXPECT_EQ(book(c.contents)->placesCopy(), c.places);
    EXPECT_EQ(file(), c.written);
  }
}

TEST_F(WidgetBookTest, KindsWithoutReadableNumbersGoToTheFirstFreeSpotAfterTheOthers) {
  // Each line lacks one of the four needed numbers or has one that can't be read: the long one
  // exceeds 64 bits, and the full-width digit does not count as a digit.
  const char* const incomplete[] = {
      "stat 1 1",
      "stat",
      "stat 0 0 4 x",
      "stat 0 0 4\r 2",  // a carriage return inside a line stays part of its piece
      "stat 0 0 4 -",
      "stat 0 0 4 +-2",
      "stat 0 0 4 99999999999999999999",
      "stat 0 0 4 ２",
  };
  for (const char* line : incomplete) {
    SCOPED_TRACE(line);
    const auto loaded = book(QByteArray(line) + "\nclock 0 0 4 2\n");
    // Stat comes first in the file but last in the list: lines with full numbers are placed first,
    // so clock keeps x 0 to 3 and stat gets its default 4 × 2 at x 4.
    EXPECT_EQ(loaded->placesCopy(), (Places{{"clock", 0, 0, 4, 2, 0}, {"stat", 4, 0, 4, 2, 0}}));
  }
  // The clock fills page 0, so the other two open page 1: chart takes x 0 to 7 and meters fits
  // beside it at x 8. The two numbers meters does have are not used.
  const auto several = book("chart\nmeters 0 0\nclock 0 0 12 6 0");
  EXPECT_EQ(several->placesCopy(),
            (Places{{"clock", 0, 0, 12, 6, 0}, {"chart", 0, 0, 8, 3, 1}, {"meters", 8, 0, 4, 2, 1}}));
}

TEST_F(WidgetBookTest, AKindThatFindsNoRoomIsDropped) {
  QByteArray contents;
  // One 12 × 6 note covers every cell of a page, so no page has room for stat.
  for (int page = 0; page < WidgetLayout::pages; ++page) contents += "note 0 0 12 6 " + QByteArray::number(page) + "\n";
  const auto loaded = book(contents + "stat");
  EXPECT_EQ(loaded->placesCopy().size(), 12u);
  EXPECT_FALSE(loaded->contains("stat"));
  EXPECT_FALSE(file().contains("stat"));
}

TEST_F(WidgetBookTest, CountsPagesAndFindsKinds) {
  const auto loaded = book("note 0 0 4 3 3");
  // The count is the highest page plus one, and the empty pages 0 to 2 are included.
  EXPECT_EQ(loaded->pageCount(), 4);
  EXPECT_TRUE(loaded->contains("note"));
  EXPECT_FALSE(loaded->contains("clock"));
  // Page plus one would overflow here, so the count stays at the largest 64-bit value.
  EXPECT_EQ(book("note 0 0 4 3 9223372036854775807")->pageCount(), 9223372036854775807);
}

TEST_F(WidgetBookTest, TickingPlacesAtTheFirstFreeSpotAndShowsItsPage) {
  const auto loaded = book("stat 0 0 4 2 0");
  loaded->set("chart", true);
  // Stat covers x 0 to 3, so chart, 8 wide, just fits from x 4 to 11.
  EXPECT_EQ(loaded->placesCopy(), (Places{{"stat", 0, 0, 4, 2, 0}, {"chart", 4, 0, 8, 3, 0}}));
  EXPECT_EQ(loaded->shownPage(), 0);
  EXPECT_EQ(file(), "stat 0 0 4 2 0\nchart 4 0 8 3 0");

  loaded->set("media", true);  // 6 × 3 still fits below
  loaded->set("photos", true);
  EXPECT_EQ(loaded->placesCopy().back(), (WidgetPlace{"photos", 6, 3, 4, 3, 0}));
  // Page 0 has only x 0 to 3 of row 2 and x 10 to 11 of rows 3 to 5 left, too little for 4 × 3.
  // The search moves on to page 1, and the shown page follows.
  loaded->set("spectrum", true);
  EXPECT_EQ(loaded->placesCopy().back(), (WidgetPlace{"spectrum", 0, 0, 4, 3, 1}));
  EXPECT_EQ(loaded->shownPage(), 1);

  // Ticking a placed kind again moves it to the first free spot with its default size.
  loaded->set("stat", true);
  // The kind's old place does not block the search, so it can land where it was; it still moves to
  // the end of the list.
  EXPECT_EQ(loaded->placesCopy().back(), (WidgetPlace{"stat", 0, 0, 4, 2, 0}));
  EXPECT_EQ(loaded->shownPage(), 0);
}

TEST_F(WidgetBookTest, UntickingRemovesEveryPlaceOfTheKind) {
  const auto loaded = book("clock 0 0 4 2\nnote 4 0 4 3\nclock 0 3 4 2 2");
  loaded->set("clock", false);
  EXPECT_EQ(loaded->placesCopy(), (Places{{"note", 4, 0, 4, 3, 0}}));
  EXPECT_EQ(file(), "note 4 0 4 3 0");
  // The clock on page 2 was the last thing there, so the count falls from 3 to 1.
  EXPECT_EQ(loaded->pageCount(), 1);
}

TEST_F(WidgetBookTest, TickingOnAFullBoardChangesNothing) {
  QByteArray contents;
  for (int page = 0; page < WidgetLayout::pages; ++page) contents += "note 0 0 12 6 " + QByteArray::number(page) + "\n";
  const auto loaded = book(contents);
  // A page other than 0, so that a failed tick that reset the shown page would be noticed.
  loaded->setShownPage(7);
  const Places before = loaded->placesCopy();
  loaded->set("clock", true);
  EXPECT_EQ(loaded->placesCopy(), before);
  EXPECT_EQ(loaded->shownPage(), 7);
}

// Size is clamped first, then position: x 11 with width 4 becomes 12 - 4 = 8, and 30 × 30 becomes
// 12 × 6, which leaves only 0, 0. The page of the request is ignored in favour of the stored one,
// 2. On page 0 the first request would hit the note.
TEST_F(WidgetBookTest, MovesAreClampedToTheGridAndStayOnTheirPage) {
  struct Case {
    WidgetPlace request;
    WidgetPlace stored;
  };
  const Case cases[] = {
      {{"clock", 0, 0, 1, 1, 0}, {"clock", 0, 0, 2, 2, 2}},
      {{"clock", 11, 0, 4, 2, 0}, {"clock", 8, 0, 4, 2, 2}},
      {{"clock", -5, 9, 30, 30, 7}, {"clock", 0, 0, 12, 6, 2}},
      {{"clock", 3, 4, 5, 2, 2}, {"clock", 3, 4, 5, 2, 2}},
  };
  // Two clocks on one page: a clamped move may cover the second one, since only other kinds are
  // obstacles.
  const auto loaded = book("note 0 0 4 3 0\nclock 0 0 4 2 2\nclock 8 0 4 2 2");
  // The cases run on one book, each starting from the last, so the file ends with the fourth.
  for (const Case& c : cases) {
    ASSERT_TRUE(loaded->move(c.request));
    EXPECT_EQ(loaded->placesCopy()[1], c.stored);  // the first place of the kind, in its list position
    EXPECT_EQ(loaded->placesCopy()[2], (WidgetPlace{"clock", 8, 0, 4, 2, 2}));
  }
  EXPECT_EQ(file(), "note 0 0 4 3 0\nclock 3 4 5 2 2\nclock 8 0 4 2 2");
}

TEST_F(WidgetBookTest, MovesOntoAnotherKindOrOfAnUnplacedKindAreRefused) {
  const auto loaded = book("clock 0 0 4 2 0\nnote 4 0 4 3 0\nstat 0 0 4 2 1");
  const Places before = loaded->placesCopy();
  // Replaces the file behind the book's back, so any write by a refused move would show.
  ASSERT_TRUE(Files::writePlain(path(), "untouched"));
  // The clock would cover x 3 to 6 and the note starts at x 4.
  EXPECT_FALSE(loaded->move({"clock", 3, 0, 4, 2, 0}));
  EXPECT_FALSE(loaded->move({"media", 0, 3, 6, 3, 0}));
  EXPECT_EQ(loaded->placesCopy(), before);
  EXPECT_EQ(file(), "untouched");
  // Edges may touch, and a widget on another page is no obstacle.
  EXPECT_TRUE(loaded->move({"clock", 0, 3, 4, 3, 0}));
  // Stat has the same cells on page 1.
  EXPECT_TRUE(loaded->move({"clock", 0, 0, 4, 2, 0}));
  EXPECT_EQ(file(), "clock 0 0 4 2 0\nnote 4 0 4 3 0\nstat 0 0 4 2 1");
  // With no clock on the board there is nothing to move.
  EXPECT_FALSE(book("")->move({"clock", 0, 0, 4, 2, 0}));
}

TEST_F(WidgetBookTest, TheMessageListsTheCatalogueKindsInOrder) {
  const auto loaded = book("stat 0 0 4 2 0\nmeters 4 0 4 2 0");
  // Named in German, the language of the fixture's desktop.
  loaded->set("gauge", true);  // not a kind the phone knows
  // Gauge took 4 × 4 at x 8, so row 0 is full and the clock goes below stat at 0, 2.
  loaded->set("clock", true);
  // Items follow the board's list, not the catalogue, where clock comes first. QJsonObject keeps
  // its keys sorted, which makes the compact text stable enough to compare.
  const QByteArray expected = R"({"cols":12,"items":[)"
                              R"({"h":2,"id":"stat","name":"CPU","page":0,"w":4,"x":0,"y":0},)"
                              R"({"h":2,"id":"meters","name":"RAM","page":0,"w":4,"x":4,"y":0},)"
                              R"({"h":2,"id":"clock","name":"Uhr","page":0,"w":4,"x":0,"y":2}],"t":"widgets"})";
  EXPECT_EQ(QJsonDocument(loaded->message()).toJson(QJsonDocument::Compact), expected);
  // Left out of the message, yet still on the board.
  EXPECT_TRUE(loaded->contains("gauge"));
}

TEST_F(WidgetBookTest, TheSharedBookLivesInTheDataFolder) {
  WidgetBook& shared = WidgetBook::shared();
  EXPECT_EQ(&shared, &WidgetBook::shared());
  // The first call to shared() builds the book, which finds no file and writes the defaults.
  EXPECT_EQ(Files::read(Files::appSupport() + "/Zantovel/widgets.txt"), QByteArray("stat 0 0 4 2 0\nmeters 4 0 4 2 0"));
}

}  // namespace
