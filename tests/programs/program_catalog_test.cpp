/*
 * Checks how desktop entries turn into a sorted program list, a localized name, a started process
 * and a picture. The catalog tests build an XdgFixture first and then ask ProgramCatalog about
 * paths under it, while the DesktopEntry tests pass text straight to the parser. The crop tests
 * use canvases made in memory and follow a picture from its visible box to the surrounding square
 * and the finished 256 by 256 image. A launch is judged by the files the started program leaves
 * behind, so those checks wait with spinUntil.
 */
#include "programs/program_catalog.h"

#include "platform/desktop/entry.h"
#include "tests/programs/xdg_fixture.h"
#include "tests/support/spin.h"

#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

QStringList namesOf(const std::vector<InstalledProgram>& programs) {
  QStringList names;
  for (const auto& p : programs) names << p.name;
  return names;
}

// Bytes that do not decode give a null image, which the callers' size check then reports.
QImage decode(const QString& base64) {
  return QImage::fromData(QByteArray::fromBase64(base64.toLatin1()), "JPEG");
}

// JPEG is lossy, so colours are compared with a slack per channel: a blue of 243 still passes for
// 255, 242 does not. Alpha is not compared.
bool near(QColor a, QColor b, int tolerance = 12) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// A new QImage has undefined pixels; without the fill, visibleBox would see leftover memory as
// content.
QImage emptyCanvas() {
  QImage canvas(512, 512, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  return canvas;
}

TEST(ProgramCatalog, ListsShownEntriesOncePerIdAndNameSortedWithoutCase) {
  XdgFixture xdg;
  const auto programs = ProgramCatalog::installed();
  // Plain byte order would put Editor, Marker and Zeta ahead of alpha.
  EXPECT_EQ(namesOf(programs), QStringList({"alpha", "beta", "Editor", "gamma", "Marker", "Zeta"}));
  for (const auto& p : programs) {
    if (p.name == "Editor") {
      EXPECT_EQ(p.path, xdg.app("editor.desktop"));
    } else if (p.name == "alpha") {
      EXPECT_EQ(p.path, xdg.root() + "/sys1/applications/alpha.desktop");
    } else if (p.name == "Zeta") {
      // Zeta's entry lies in a subfolder, so the search has to go below the applications folder.
      EXPECT_EQ(p.path, xdg.app("kde/sub.desktop"));
    }
  }
}

TEST(ProgramCatalog, NamesFollowTheMessageLocale) {
  XdgFixture xdg;
  // The encoding and the @ modifier do not stop a match: de_AT@euro has no name of its own here
  // and falls back to the one for de, while de_CH has its own. A language without a translation
  // gets the plain name.
  const struct {
    const char* locale;
    const char* name;
  } cases[] = {{"C", "Editor"}, {"de_DE.UTF-8", "Bearbeiter"}, {"de_CH.UTF-8", "Editor Schweiz"},
               {"de_AT@euro", "Bearbeiter"}, {"fr_FR", "Editor"}};
  for (const auto& c : cases) {
    qputenv("LC_ALL", c.locale);
    EXPECT_EQ(ProgramCatalog::name(xdg.app("editor.desktop")), c.name) << c.locale;
  }
  // Sorting uses the translated name, so the same program moves from behind beta to before it.
  qputenv("LC_ALL", "de_DE.UTF-8");
  EXPECT_EQ(namesOf(ProgramCatalog::installed()),
            QStringList({"alpha", "Bearbeiter", "beta", "gamma", "Marker", "Zeta"}));
}

TEST(ProgramCatalog, NameOfOtherPaths) {
  XdgFixture xdg;
  EXPECT_EQ(ProgramCatalog::name(""), "");
  // Without a usable entry the name is the file name with its .desktop ending removed.
  EXPECT_EQ(ProgramCatalog::name(xdg.root() + "/sys1/applications/garbage.desktop"), "garbage");
  EXPECT_EQ(ProgramCatalog::name("/no/such/thing.desktop"), "thing");
  EXPECT_EQ(ProgramCatalog::name("/usr/bin/env"), "env");
}

TEST(DesktopEntryExec, SplitsByTheQuotingRulesAndDropsFieldCodes) {
  // A field code standing alone leaves no argument, but inside a word only the code goes, so
  // --file=%f becomes --file=. A doubled percent sign yields one. An unclosed quote makes the
  // whole line fail with an empty list, the same result as an empty line.
  const struct {
    const char* exec;
    QStringList args;
  } cases[] = {
      {"app %U", {"app"}},
      {"app --file=%f -x", {"app", "--file=", "-x"}},
      {"\"/opt/My App/run\" \"two words\"  tail", {"/opt/My App/run", "two words", "tail"}},
      {R"(sh -c "echo \"hi\" \$HOME \\ \`x\`")", {"sh", "-c", R"(echo "hi" $HOME \ `x`)"}},
      {"app 100%% %i %c %k", {"app", "100%"}},
      {"app \"unterminated", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(DesktopEntry::splitExec(c.exec), c.args) << c.exec;
}

// The escapes of a string value, in the plain key and in a localized one.
TEST(DesktopEntryValue, EscapesAreResolved) {
  // Escapes have to be resolved in one pass from left to right. Replacing them kind by kind could
  // read the end of a doubled backslash followed by s as a space. Unknown escapes and a lone
  // backslash at the end stay as written.
  const struct {
    const char* raw;
    const char* value;
  } cases[] = {
      {R"(Two\sWords)", "Two Words"},
      {R"(\sLeading and trailing\s)", " Leading and trailing "},
      {R"(Line\nbreak)", "Line\nbreak"},
      {R"(Tab\there)", "Tab\there"},
      {R"(Carriage\rreturn)", "Carriage\rreturn"},
      {R"(Back\\slash\\s)", R"(Back\slash\s)"},
      {R"(Unknown\q kept)", R"(Unknown\q kept)"},
      {R"(Trailing\)", R"(Trailing\)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    const DesktopEntry entry = DesktopEntry::parse(QByteArray("[Desktop Entry]\nName=") + c.raw + "\nComment[de]=" +
                                                   c.raw + "\n");
    EXPECT_EQ(entry.value("Name").toStdString(), c.value);
    // The file holds only Comment[de], so asking for de_DE also goes through the fallback to the
    // language.
    EXPECT_EQ(entry.localized("Comment", "de_DE").toStdString(), c.value);
  }
}

TEST(ProgramCatalog, LaunchRunsTheExecLineWithoutAShell) {
  XdgFixture xdg;
  ASSERT_TRUE(ProgramCatalog::launch(xdg.app("marker.desktop")));
  EXPECT_TRUE(spinUntil([&] { return QFile::exists(xdg.root() + "/marker one"); }));
  // A shell expanding $two would have changed this file name.
  EXPECT_TRUE(spinUntil([&] { return QFile::exists(xdg.root() + "/marker$two"); }));
  EXPECT_FALSE(QFile::exists(xdg.root() + "/%U"));
}

TEST(ProgramCatalog, LaunchRefusesWhatCannotRun) {
  XdgFixture xdg;
  EXPECT_FALSE(ProgramCatalog::launch(""));
  EXPECT_FALSE(ProgramCatalog::launch(xdg.app("gone.desktop")));
  EXPECT_FALSE(ProgramCatalog::launch(xdg.app("broken-exec.desktop")));
  EXPECT_FALSE(ProgramCatalog::launch(xdg.app("missing-program.desktop")));
  EXPECT_FALSE(ProgramCatalog::launch(xdg.root() + "/sys1/applications/link.desktop"));
}

TEST(ProgramCatalogCrop, VisibleBoxCountsAlphaFromTwentyFive) {
  for (const int alpha : {24, 25}) {
    QImage canvas = emptyCanvas();
    canvas.setPixelColor(10, 20, QColor(0, 0, 0, alpha));
    canvas.setPixelColor(300, 400, QColor(0, 0, 0, 255));
    // At alpha 25 both pixels count and the box includes both ends: 300 - 10 + 1 = 291 wide and
    // 400 - 20 + 1 = 381 high. At 24 the faint pixel is ignored and the opaque one remains.
    const QRect expected = alpha == 25 ? QRect(10, 20, 291, 381) : QRect(300, 400, 1, 1);
    EXPECT_EQ(ProgramCatalog::visibleBox(canvas), expected) << alpha;
  }
  // With nothing visible the box is the whole canvas, so a later crop still has an area.
  EXPECT_EQ(ProgramCatalog::visibleBox(emptyCanvas()), QRect(0, 0, 512, 512));
}

// The side is the longer side of the box. For 400 by 20 at y 240 the centre is y 250, so the top
// is 250 - 200 = 50. For 401 by 20 at y 490 the top would be 299.5 and the bottom 700.5, past 512,
// so the square moves up to 512 - 401 = 111.
TEST(ProgramCatalogCrop, SquaresAreCentredAndKeptInside) {
  EXPECT_EQ(ProgramCatalog::squareAround(QRect(106, 106, 300, 300), 512), QRectF(106, 106, 300, 300));
  // Wide and flat: as wide as the shape, centred on it vertically.
  EXPECT_EQ(ProgramCatalog::squareAround(QRect(56, 240, 400, 20), 512), QRectF(56, 50, 400, 400));
  // Near an edge it moves inward.
  EXPECT_EQ(ProgramCatalog::squareAround(QRect(0, 490, 401, 20), 512), QRectF(0, 111, 401, 401));
}

TEST(ProgramCatalogCrop, PicturesFillTheSquareOnWhite) {
  QImage circle = emptyCanvas();
  {
    // The inner block ends the painter before the image is read.
    QPainter p(&circle);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 0, 0));
    p.drawEllipse(QRectF(106, 106, 300, 300));
  }
  const QRect box = ProgramCatalog::visibleBox(circle);
  // Antialiased edge pixels can fall on either side of the alpha limit, hence the slack.
  EXPECT_NEAR(box.width(), 300, 2);
  EXPECT_NEAR(box.x(), 106, 1);
  const QImage picture = ProgramCatalog::pictureOf(circle);
  ASSERT_EQ(picture.size(), QSize(256, 256));
  EXPECT_EQ(picture.pixelColor(2, 2), QColor(Qt::white));      // outside the circle
  EXPECT_EQ(picture.pixelColor(128, 128), QColor(200, 0, 0));  // its middle
  EXPECT_EQ(picture.pixelColor(128, 3), QColor(200, 0, 0));    // it touches the edges
  EXPECT_EQ(picture.pixelColor(3, 128), QColor(200, 0, 0));

  const QImage blank = ProgramCatalog::pictureOf(emptyCanvas());
  ASSERT_EQ(blank.size(), QSize(256, 256));
  for (const QPoint p : {QPoint(0, 0), QPoint(128, 128), QPoint(255, 255)}) {
    EXPECT_EQ(blank.pixelColor(p), QColor(Qt::white));
  }
}

TEST(ProgramCatalog, IconPicturesAreDrawnOnceAndFailuresRetried) {
  XdgFixture xdg;
  const QString path = xdg.app("editor.desktop");
  const auto first = ProgramCatalog::iconJPEG(path);
  ASSERT_TRUE(first.has_value());
  EXPECT_FALSE(first->contains('\n'));
  const QImage image = decode(*first);
  ASSERT_EQ(image.size(), QSize(256, 256));
  EXPECT_TRUE(near(image.pixelColor(128, 128), QColor(0, 0, 255)));
  EXPECT_TRUE(near(image.pixelColor(1, 1), QColor(0, 0, 255)));

  // With the entry deleted, an equal answer can only come from the stored picture.
  ASSERT_TRUE(QFile::remove(path));
  EXPECT_EQ(ProgramCatalog::iconJPEG(path), first);

  const QString later = xdg.app("later.desktop");
  // This failure must not be stored, or the same path would still fail once its file exists.
  EXPECT_FALSE(ProgramCatalog::iconJPEG(later).has_value());
  QFile file(later);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("[Desktop Entry]\nType=Application\nName=Later\nIcon=fixed\nExec=true\n");
  file.close();
  const auto drawn = ProgramCatalog::iconJPEG(later);
  ASSERT_TRUE(drawn.has_value());
  EXPECT_TRUE(near(decode(*drawn).pixelColor(128, 128), QColor(0, 255, 0)));
}

}  // namespace

namespace {

TEST(ProgramCatalog, PicturesAskedOffTheMainThreadAreDrawnThere) {
  XdgFixture xdg;
  std::optional<QString> picture;
  // The worker sets done after writing picture, and picture is read after join, so the plain
  // optional needs no lock.
  std::atomic<bool> done{false};
  std::thread worker([&] {
    picture = ProgramCatalog::iconJPEG(xdg.app("editor.desktop"));
    done = true;
  });
  EXPECT_TRUE(spinUntil([&] { return done.load(); }, 60));
  // Reached even when the wait times out, because EXPECT does not leave the test; destroying a
  // joinable thread would end the whole process.
  worker.join();
  EXPECT_TRUE(picture.has_value());
}

}  // namespace
