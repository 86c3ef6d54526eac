/*
 * Exercises the symbol search in two layers: first as a function over a fixed name list with
 * optional keywords, then through the icon theme that XdgFixture sets up. The theme tests make
 * their fixture before the first catalogue call, because names, searches and pictures all depend
 * on the theme in force. Picture tests decode the returned base64 JPEG and probe single pixels.
 */
#include "programs/symbol_catalog.h"

#include "programs/symbol_german_words.h"
#include "tests/programs/xdg_fixture.h"

#include <gtest/gtest.h>

namespace {

// Names in the form of the design's symbol set, so that the German terms
// meet names with dots.
const QStringList kNames = {
    "arrow.down", "arrow.down.circle", "arrow.up", "arrow.up.circle", "checkmark", "gear", "hammer",
    "house", "play", "square.and.arrow.up", "wrench",
};

// A search text and the names it finds.
struct SearchCase {
  const char* query;
  QStringList found;
};

// Without keywords a hit can come only from a name itself or from the German table.
QStringList find(const QString& query, const QHash<QString, QString>& keywords = {}) {
  return SymbolCatalog::search(kNames, keywords, query);
}

TEST(SymbolSearch, BlankSearchesGiveEveryNameInOrder) {
  EXPECT_EQ(find(""), kNames);
  EXPECT_EQ(find(" \n\t "), kNames);
}

TEST(SymbolSearch, GermanWordsAddTheirTerms) {
  const SearchCase cases[] = {
      {"  Hammer ", {"hammer"}},
      {"ok", {"checkmark"}},
      {"zu", {}},                  // two letters that begin a key add nothing
      {"zahn", {"gear"}},          // begins "zahnrad"
      {"eins", {"gear"}},          // begins "einstellungen"
      {"runter", {"arrow.down", "arrow.down.circle"}},
      {"bau", {"hammer", "wrench"}},  // "bauen" comes before "bauen2"
      {"werkzeug", {"hammer", "wrench"}},
      {"teilen", {"square.and.arrow.up"}},
  };
  for (const auto& c : cases) EXPECT_EQ(find(c.query), c.found) << c.query;
}

TEST(SymbolSearch, NamesAreComparedWithBlanksForDots) {
  // The match may lie anywhere in a name: "square.and.arrow.up" is read as "square and arrow up"
  // and so holds "arrow up".
  EXPECT_EQ(find("arrow up"), QStringList({"arrow.up", "arrow.up.circle", "square.and.arrow.up"}));
  // The dot in the query is kept while the names lose theirs, so nothing matches; below, the same
  // query succeeds through a keyword text that holds the dot.
  EXPECT_EQ(find("arrow.up"), QStringList());
  const QHash<QString, QString> words{{"house", "home building"}, {"arrow.up", "arrow.up increase"}};
  EXPECT_EQ(find("arrow.up", words), QStringList({"arrow.up"}));
  EXPECT_EQ(find("building", words), QStringList({"house"}));
  // Case is ignored. Four names begin with "arrow" and "square.and.arrow.up" holds it, which makes
  // five.
  EXPECT_EQ(find("ARROW", words).size(), 5);
}

TEST(SymbolSearch, TheGermanTableKeepsItsListing) {
  const auto& words = symbolGermanWords();
  // An assertion that ends the test, since the fixed indexes below, up to 90, need a table of this
  // length.
  ASSERT_EQ(words.size(), 139u);
  EXPECT_EQ(words.front().word, "bauen");
  EXPECT_EQ(words[2].terms, QStringList({"wrench", "hammer", "screwdriver"}));
  EXPECT_EQ(words.back().word, "ordnerplus");
  EXPECT_EQ(words[90].word, "bauen2");
}

// Data that is not a JPEG gives a null image, which the size check of the caller then catches.
QImage decode(const QString& base64) {
  return QImage::fromData(QByteArray::fromBase64(base64.toLatin1()), "JPEG");
}

// The bounds leave room for the loss of JPEG; a grey between them counts as neither dark nor
// white.
bool dark(QColor c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; }
bool white(QColor c) { return c.red() > 235 && c.green() > 235 && c.blue() > 235; }

TEST(SymbolCatalog, NamesAreTheThemesSymbolicIcons) {
  XdgFixture xdg;
  EXPECT_EQ(SymbolCatalog::names(),
            QStringList({"arrow-up", "audio-volume-low", "edit-copy", "go-next", "go-up", "media-playback-start"}));
  EXPECT_EQ(SymbolCatalog::matching("go"), QStringList({"go-next", "go-up"}));
  EXPECT_TRUE(SymbolCatalog::exists("edit-copy"));
  EXPECT_FALSE(SymbolCatalog::exists(""));
  EXPECT_FALSE(SymbolCatalog::exists("sized"));
}

// The theme's names join their words with "-"; searches and the German terms
// read it as a blank.
TEST(SymbolCatalog, WordsOfTheThemesNamesAreFound) {
  XdgFixture xdg;
  const SearchCase cases[] = {
      {"go up", {"go-up"}},
      {"go-up", {"go-up"}},
      {"arrow up", {"arrow-up"}},
      {"up", {"arrow-up", "go-up"}},
      {"hoch", {"arrow-up"}},                    // the term "arrow.up"
      {"abspielen", {"media-playback-start"}},   // the term "play"
      {"playback start", {"media-playback-start"}},
      {"go.up", {}},                             // a dot typed stays a dot
      {"zahn", {}},                              // "gear": no such symbol here
  };
  for (const auto& c : cases) EXPECT_EQ(SymbolCatalog::matching(c.query), c.found) << c.query;
}

TEST(SymbolCatalog, PicturesSitInTheMiddleOnWhite) {
  XdgFixture xdg;
  const auto picture = SymbolCatalog::jpeg("go-next");
  ASSERT_TRUE(picture.has_value());
  EXPECT_FALSE(picture->contains('\n'));
  const QImage image = decode(*picture);
  ASSERT_EQ(image.size(), QSize(256, 256));
  // White at 20 and dark at 46 puts the corner of the drawing between the two, so the symbol has a
  // margin and is not cut off.
  EXPECT_TRUE(white(image.pixelColor(20, 20)));
  EXPECT_TRUE(white(image.pixelColor(235, 235)));
  EXPECT_TRUE(dark(image.pixelColor(128, 128)));
  EXPECT_TRUE(dark(image.pixelColor(46, 46)));
  EXPECT_EQ(SymbolCatalog::jpeg("go-next"), picture);
}

TEST(SymbolCatalog, WideSymbolsAreStretchedToTheSquare) {
  XdgFixture xdg;
  const auto picture = SymbolCatalog::jpeg("edit-copy");
  ASSERT_TRUE(picture.has_value());
  const QImage image = decode(*picture);
  // A wide symbol kept in proportion would leave the rows near the top and bottom of the square
  // white; dark pixels at 50 and 205 show that it is stretched in height.
  EXPECT_TRUE(dark(image.pixelColor(128, 50)));
  EXPECT_TRUE(dark(image.pixelColor(128, 205)));
  EXPECT_TRUE(white(image.pixelColor(128, 20)));
}

TEST(SymbolCatalog, UnknownNamesGiveNothing) {
  XdgFixture xdg;
  EXPECT_FALSE(SymbolCatalog::jpeg("").has_value());
  EXPECT_FALSE(SymbolCatalog::jpeg("no-such-symbol").has_value());
  EXPECT_TRUE(SymbolCatalog::image("no-such-symbol", 24).isNull());
  const QImage small = SymbolCatalog::image("go-next", 24);
  EXPECT_EQ(small.size(), QSize(24, 24));
}

}  // namespace
