/*
 * Tests icon lookup and drawing on a fixture tree of themes, and last on the themes installed on
 * the system. The search roots and the theme name are static settings of IconTheme, so they are
 * set before a test and cleared after it. Lookup is checked by the path found, drawing by the
 * colour of a few pixels.
 */
#include "platform/images/icon_theme.h"

#include <QColor>
#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const QString kRoot = QStringLiteral(ZANTOVEL_FIXTURES "/icons");

class IconThemeTest : public testing::Test {
protected:
  void SetUp() override {
    IconTheme::setSearchRoots({kRoot});
    IconTheme::setThemeName(QStringLiteral("Fixture"));
  }
  // Clearing both settings keeps the fixture from reaching later tests in the same process, such
  // as the one on the installed themes.
  void TearDown() override {
    IconTheme::setSearchRoots({});
    IconTheme::setThemeName({});
  }
};

TEST_F(IconThemeTest, FindsTheNearestSizeThroughTheInheritsChain) {
  struct Case {
    const char* icon;
    int pixels;
    const char* file;  // under the fixture root; empty: not found
  };
  // At 30 pixels the 16 folder is 14 away and the 48 folder 18, so 16 wins. At 100 and 512 the
  // scalable drawing is preferred to the 48 bitmap, while "fixed" uses its 48 bitmap even for 512.
  // A name may carry its file ending, but one that climbs with ../ finds nothing, although the
  // file it points to is there.
  const Case cases[] = {
      {"sized", 16, "Fixture/16x16/apps/sized.png"},
      {"sized", 48, "Fixture/48x48/apps/sized.png"},
      {"sized", 30, "Fixture/16x16/apps/sized.png"},
      {"sized", 100, "Fixture/scalable/apps/sized.svg"},
      {"sized", 512, "Fixture/scalable/apps/sized.svg"},
      {"fixed", 40, "Fixture/48x48/apps/fixed.png"},
      {"fixed", 512, "Fixture/48x48/apps/fixed.png"},
      {"parent-only", 16, "FixtureParent/scalable/apps/parent-only.svg"},
      {"hicolor-only", 256, "hicolor/48x48/apps/hicolor-only.png"},
      {"go-next-symbolic", 16, "Fixture/scalable/actions/go-next-symbolic.svg"},
      {"unthemed", 64, "unthemed.xpm"},
      {"unthemed.xpm", 64, "unthemed.xpm"},
      {"sized.png", 16, "Fixture/16x16/apps/sized.png"},
      {"nothing-like-it", 48, ""},
      {"", 48, ""},
      {"../Fixture/16x16/apps/sized", 16, ""},
  };
  for (const Case& c : cases) {
    // An empty `file` starts with the terminating zero, so the expected path is then a null string
    // instead of the bare root.
    const QString expected = *c.file ? kRoot + "/" + c.file : QString();
    EXPECT_EQ(IconTheme::find(c.icon, c.pixels), expected) << c.icon << " at " << c.pixels;
  }
}

TEST_F(IconThemeTest, WithoutAChosenThemeOnlyTheFallbacksServe) {
  IconTheme::setThemeName({});
  EXPECT_EQ(IconTheme::find("sized", 48), QString());
  // The chosen theme has a go-next-symbolic of its own, which served in the test above; without
  // that theme the hicolor one takes over.
  EXPECT_EQ(IconTheme::find("go-next-symbolic", 16), kRoot + "/hicolor/symbolic/apps/go-next-symbolic.svg");
  EXPECT_EQ(IconTheme::find("hicolor-only", 48), kRoot + "/hicolor/48x48/apps/hicolor-only.png");
}

TEST_F(IconThemeTest, AbsolutePathsAreTakenWhenTheFileExists) {
  const QString file = kRoot + "/Fixture/48x48/apps/sized.png";
  EXPECT_EQ(IconTheme::find(file, 16), file);
  EXPECT_EQ(IconTheme::find(kRoot + "/Fixture/48x48/apps/gone.png", 16), QString());
  // This path exists but is a folder, which does not count as an icon file.
  EXPECT_EQ(IconTheme::find(kRoot + "/Fixture", 16), QString());
}

TEST_F(IconThemeTest, DrawsSvgPngAndXpmIntoTheRequestedSize) {
  const struct {
    const char* icon;
    QColor colour;
  } cases[] = {{"sized", QColor(0, 0, 255)}, {"fixed", QColor(0, 255, 0)}, {"unthemed", QColor(255, 0, 0)}};
  for (const auto& c : cases) {
    const QImage image = IconTheme::render(c.icon, QSize(200, 100));
    ASSERT_FALSE(image.isNull()) << c.icon;
    EXPECT_EQ(image.size(), QSize(200, 100));
    // Two opposite corners and the middle: without an aspect mode the drawing is stretched over
    // the whole 200 by 100 image, leaving no border.
    for (const QPoint p : {QPoint(0, 0), QPoint(100, 50), QPoint(199, 99)}) {
      EXPECT_EQ(image.pixelColor(p), c.colour) << c.icon << " at " << p.x() << "," << p.y();
    }
  }
}

TEST_F(IconThemeTest, KeepingTheAspectRatioCentresTheDrawing) {
  const QImage image = IconTheme::render("edit-copy-symbolic", QSize(64, 64), Qt::KeepAspectRatio);
  ASSERT_FALSE(image.isNull());
  // Rows 2 and 61 lie equally far from the edges of the 64 rows (0 to 63), so finding both
  // transparent shows a margin above and below, not on one side only.
  EXPECT_EQ(image.pixelColor(32, 2).alpha(), 0);
  EXPECT_EQ(image.pixelColor(32, 32), QColor(0x2e, 0x34, 0x36));
  EXPECT_EQ(image.pixelColor(32, 61).alpha(), 0);
  const QImage stretched = IconTheme::render("edit-copy-symbolic", QSize(64, 64));
  EXPECT_EQ(stretched.pixelColor(32, 2), QColor(0x2e, 0x34, 0x36));
}

TEST_F(IconThemeTest, UnreadableFilesGiveNoImage) {
  EXPECT_TRUE(IconTheme::render("broken", QSize(32, 32)).isNull());
  EXPECT_TRUE(IconTheme::render("nothing-like-it", QSize(32, 32)).isNull());
  // The file exists but holds a theme description, not a picture; the next line asks for a width
  // of 0, which leaves nothing to draw.
  EXPECT_TRUE(IconTheme::renderFile(kRoot + "/Fixture/index.theme", QSize(32, 32)).isNull());
  EXPECT_TRUE(IconTheme::render("sized", QSize(0, 32)).isNull());
}

TEST_F(IconThemeTest, ListsTheSymbolicNamesOfTheWholeChainOnce) {
  // The names come sorted and without their "-symbolic" ending. go-next is in both Fixture and
  // hicolor, yet is listed once.
  EXPECT_EQ(IconTheme::symbolicNames(),
            QStringList({"arrow-up", "audio-volume-low", "edit-copy", "go-next", "go-up", "media-playback-start"}));
}

}  // namespace

namespace {

TEST(IconThemeInstalled, TheInstalledFallbackThemesServeSymbolsAndPlaces) {
  IconTheme::setSearchRoots({QStringLiteral("/usr/share/icons")});
  const QStringList names = IconTheme::symbolicNames();
  EXPECT_TRUE(names.contains(QStringLiteral("audio-volume-low")));
  // This name has "-symbolic" in its middle, not at its end, so it must not be taken for a
  // symbolic icon.
  EXPECT_FALSE(names.contains(QStringLiteral("emblem-symbolic-link")));
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_FALSE(IconTheme::render(QStringLiteral("folder"), QSize(512, 512)).isNull());
  IconTheme::setSearchRoots({});
}

}  // namespace
