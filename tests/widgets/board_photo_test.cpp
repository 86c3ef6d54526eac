/*
 * Drives the board's photo show from a folder on disk to the message the feed sends. The tests
 * write pictures, move the clock with step(), and read back the photo the message carries. The
 * test pictures mostly differ in width, so the width of the shown photo tells which file had its
 * turn. Tests of the listing take a step before they read it, since a step makes the feed look at
 * the folder. A step without a "photo" member means that nothing new could be shown at that turn.
 */
#include "platform/core/files.h"
#include "platform/images/heif_image.h"
#include "platform/images/heif_writer.h"
#include "tests/widgets/photo_fixture.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageReader>

#include <atomic>
#include <semaphore>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class PhotoTest : public PhotoFixture {
protected:
  // A picture whose top left quarter is red, so turns show.
  QString picture(const QString& name, int w, int h, const char* format = "png") {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < h / 2; ++y)
      for (int x = 0; x < w / 2; ++x) image.setPixel(x, y, qRgb(255, 0, 0));
    const QString path = folder + "/" + name;
    // EXPECT and not ASSERT, because the gtest ASSERT macros return without a value and this
    // method returns the path.
    EXPECT_TRUE(image.save(path, format));
    return path;
  }
  // An empty file is enough for tests of the listing, which goes by the name and does not decode
  // the content.
  void empty(const QString& name) { ASSERT_TRUE(Files::writePlain(folder + "/" + name, "")); }
  // The photo of one step 8 seconds after the last.
  QJsonObject step() {
    // This is also longer than the seven seconds a picture is held, so a photo found after the
    // step is a new one and not the last one lingering.
    advance(8.5);
    return board({"photos"});
  }
  QStringList listed() {
    QStringList names;
    for (const QByteArray& path : listedBytes()) names << QString::fromUtf8(path);
    return names;
  }
  // The listed names as the kernel keeps them.
  QList<QByteArray> listedBytes() {
    QList<QByteArray> names;
    // Counted in encoded bytes, as the listed paths are bytes too; the 1 is for the slash. With
    // the folder "/tmp/x" the prefix is 7 and "/tmp/x/a.gif" becomes "a.gif".
    const qsizetype prefix = QFile::encodeName(folder).size() + 1;
    for (const QByteArray& path : BoardFeed::Testing::photoFiles(feed())) names << path.mid(prefix);
    return names;
  }
  // A picture under a name of raw bytes, which need not be UTF-8.
  void pictureAt(const QByteArray& name, int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::green);
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&bytes, "png"));
    // The path is joined as bytes and opened directly, because a trip through QString would
    // replace bytes that are no UTF-8. The content is PNG whatever the ending says, so a file
    // named .heic shows here by its content.
    const QByteArray path = QFile::encodeName(folder) + "/" + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data().constData(), size_t(bytes.data().size())), bytes.data().size());
    ::close(fd);
  }
};

TEST_F(PhotoTest, TheListingKeepsPicturesInCodePointOrder) {
  // Names with a leading dot, another ending or no ending must drop out, while the case of the
  // ending does not matter and "trail.jpg." still counts as a picture.
  for (const char* name : {".hidden.jpg", "notes.txt", "photo.jpg.txt", "IMG_0001.JPG", "Holiday.HEIC", "img10.png",
                           "img2.png", "b.webp", "a.gif", "c.jpeg", "noext", "trail.jpg.", "..jpg"})
    empty(QString::fromUtf8(name));
  // A decomposed é sorts as the composed one: after every ASCII letter.
  empty(QString::fromUtf8("e\xcc\x81t\xc3\xa9.png"));
  empty("zoo.png");
  ASSERT_TRUE(QDir(folder).mkdir("sub.jpg"));
  step();
  // Upper case comes before lower case, and "img10" before "img2" because '1' is less than '2'.
  // The folder sub.jpg is listed as well, since its kind is looked at only at its turn. The last
  // name keeps its decomposed spelling: composing serves the comparison alone, where é is 233 and
  // z is 122.
  EXPECT_EQ(listed(), QStringList({"Holiday.HEIC", "IMG_0001.JPG", "a.gif", "b.webp", "c.jpeg", "img10.png", "img2.png",
                                   "sub.jpg", "trail.jpg.", "zoo.png", QString::fromUtf8("e\xcc\x81t\xc3\xa9.png")}));
}

TEST_F(PhotoTest, NamesThatAreNoUtf8AreListedAndShownByTheirBytes) {
  // Latin-1 names, as an old camera card or archive leaves them.
  pictureAt("caf\xe9.jpg", 40, 30);
  pictureAt("Z\xfcrich.PNG", 50, 30);
  pictureAt("\xff\xfe.heic", 60, 30);
  pictureAt(".\xe9.jpg", 70, 30);
  pictureAt("notes\xe9.txt", 80, 30);
  const QJsonObject first = step();
  // The order is that of the first bytes, 0x5a, 0x63 and 0xff. The hidden name and the .txt are
  // left out here as they are for UTF-8 names.
  EXPECT_EQ(listedBytes(), QList<QByteArray>({"Z\xfcrich.PNG", "caf\xe9.jpg", "\xff\xfe.heic"}));
  EXPECT_EQ(first.value("photoMissing"), "");
  QList<int> widths{shown(first).width()};
  for (int i = 0; i < 2; ++i) widths << shown(step()).width();
  EXPECT_EQ(widths, QList<int>({50, 40, 60}));
}

TEST_F(PhotoTest, OnlyTheFirstFourHundredAreListed) {
  // The padding to three digits makes name order equal number order. The 400 kept must be the
  // first in that order, whatever order the directory returns its entries in.
  for (int i = 0; i < 450; ++i) empty(QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
  step();
  const QStringList names = listed();
  ASSERT_EQ(names.size(), 400);
  EXPECT_EQ(names.front(), "p000.jpg");
  EXPECT_EQ(names.back(), "p399.jpg");
}

TEST_F(PhotoTest, PicturesShowInTurnAndANewListingStartsAgain) {
  picture("A.png", 10, 10);
  picture("B.png", 20, 10);
  picture("C.png", 30, 10);
  QList<int> widths;
  for (int i = 0; i < 4; ++i) widths << shown(step()).width();
  EXPECT_EQ(widths, QList<int>({10, 20, 30, 10}));
  // The fourth step wrapped to A, so B with width 20 would be next. After two more minutes the
  // folder is listed anew and the show begins at A again.
  advance(120);
  EXPECT_EQ(shown(step()).width(), 10);
}

// A drawing that runs past its limit keeps its turn: the next step shows its
// picture, and the show goes on from there in order.
TEST_F(PhotoTest, ALateDrawingKeepsItsTurn) {
  picture("A.png", 10, 10);
  picture("B.png", 20, 10);
  picture("C.png", 30, 10);
  std::binary_semaphore gate(0);
  std::atomic<bool> hold{true};
  BoardFeed::Testing::duringDraw(feed(), [&] {
    // exchange() lets just the first drawing wait; later ones find false and run through.
    if (hold.exchange(false)) gate.acquire();
  });
  EXPECT_FALSE(step().contains("photo"));  // A is still being drawn
  gate.release();
  QList<int> widths;
  for (int i = 0; i < 4; ++i) widths << shown(step()).width();
  EXPECT_EQ(widths, QList<int>({10, 20, 30, 10}));
  // The hook refers to gate and hold, which end with this test body, so it is taken out before
  // they go.
  BoardFeed::Testing::duringDraw(feed(), {});
}

TEST_F(PhotoTest, PicturesAreScaledToFourHundredEightyAndHeldSevenSeconds) {
  struct Case {
    int w, h, shownW, shownH;
  };
  // The longer side is brought down to 480 and the other follows: 333 x 1000 is scaled by 0.48,
  // and 159.84 rounds to 160. A picture that already fits, such as 300 x 200, is not enlarged.
  const Case cases[] = {{4000, 3000, 480, 360}, {300, 200, 300, 200}, {1000, 500, 480, 240}, {333, 1000, 160, 480}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    picture("p.jpg", c.w, c.h, "jpeg");
    advance(200);
    const QJsonObject b = step();
    EXPECT_EQ(b.value("photoMissing"), "");
    EXPECT_EQ(shown(b).size(), QSize(c.shownW, c.shownH));
    advance(6.5);
    EXPECT_TRUE(feed().message().contains("photo"));
    // Now exactly 7.0 seconds have passed since the step, and the photo is already gone: the end
    // of the holding time does not belong to it.
    advance(0.5);
    EXPECT_FALSE(feed().message().contains("photo"));
    EXPECT_EQ(feed().message().value("photoMissing"), "");
  }
}

TEST_F(PhotoTest, ATurnedJpegShowsUpright) {
  QImage image(400, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(image.save(&buffer, "jpeg"));
  // An EXIF block right after the start marker: orientation 6, turn right.
  const QByteArray exif = QByteArray::fromHex("ffe10022") + QByteArray("Exif\0\0", 6) +
                          QByteArray::fromHex("4d4d002a00000008" "0001" "011200030000000100060000" "00000000");
  QByteArray bytes = buffer.data();
  // The start marker of a JPEG takes two bytes, so the block goes in at offset 2.
  bytes.insert(2, exif);
  ASSERT_TRUE(Files::writePlain(folder + "/turned.jpg", bytes));
  // Qt itself must read the turn from the hand-made block first; otherwise a wrong size below
  // could come from the test data.
  ASSERT_EQ(QImageReader(folder + "/turned.jpg").transformation(), QImageIOHandler::TransformationRotate90);
  EXPECT_EQ(shown(step()).size(), QSize(200, 400));
}

TEST_F(PhotoTest, HeicPhotosAreReadThroughLibheif) {
  QImage image(960, 640, QImage::Format_RGB32);
  image.fill(qRgb(0, 0, 255));
  ASSERT_TRUE(HeifWriter::write(image, folder + "/phone.heic", 60));
  const QJsonObject b = step();
  const QImage got = shown(b);
  ASSERT_EQ(got.size(), QSize(480, 320));
  // The coding is lossy, so the middle pixel is held to bounds and not to the exact blue.
  EXPECT_GT(qBlue(got.pixel(240, 160)), 200);
  EXPECT_LT(qRed(got.pixel(240, 160)), 60);

  // A picture whose planes need more than the bound is refused.
  QFile file(folder + "/phone.heic");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The bound is in bytes, three per pixel: 960 * 640 * 3 is 1843200. One byte less refuses the
  // picture, the exact number lets it pass.
  EXPECT_EQ(HeifImage::read(file, 480, 960 * 640 * 3 - 1), std::nullopt);
  ASSERT_TRUE(file.seek(0));
  EXPECT_NE(HeifImage::read(file, 480, 960 * 640 * 3), std::nullopt);
}

TEST_F(PhotoTest, FilesThatCannotBeShownAreSkippedAtTheirTurn) {
  picture("a.png", 40, 20);
  ASSERT_TRUE(Files::writePlain(folder + "/b.jpg", "not a picture"));
  ASSERT_TRUE(QDir(folder).mkdir("c.jpg"));
  // The length is given because the data begins with zero bytes, where a C string would end. The
  // literal is split since the 'f' would otherwise be read as another digit of the \x18 escape.
  ASSERT_TRUE(Files::writePlain(folder + "/d.heic", QByteArray("\0\0\0\x18" "ftypheic broken", 19)));
  EXPECT_EQ(shown(step()).width(), 40);
  // Each of the three bad files uses up a whole step, and the fourth step wraps around to a.png.
  for (int i = 0; i < 3; ++i) {
    const QJsonObject b = step();
    EXPECT_FALSE(b.contains("photo")) << i;
    EXPECT_EQ(b.value("photoMissing"), "") << "the last picture stays current";
  }
  EXPECT_EQ(shown(step()).width(), 40);
}

TEST_F(PhotoTest, OnlyRegularFilesAreOpened) {
  // Each name comes before the picture: a FIFO (its open would wait for a
  // writer), a link to a device, a socket-like endless source.
  const char* fifos[] = {"0.jpg", "1.heic", "2.png", "3.webp", "4.gif"};
  for (const char* name : fifos) ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/" + name).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link("/dev/zero", folder + "/5.jpeg"));
  picture("6.png", 30, 20);
  // A link to a regular file is read through.
  ASSERT_TRUE(QFile::link(folder + "/6.png", folder + "/7.png"));
  // Five FIFOs and the device link make six turns without a photo.
  for (std::size_t i = 0; i < std::size(fifos) + 1; ++i) EXPECT_FALSE(step().contains("photo")) << i;
  EXPECT_EQ(shown(step()).width(), 30);
  advance(7);
  EXPECT_EQ(shown(step()).width(), 30) << "through the link";
  // Had a FIFO's open waited, this would let it go, so the test ends.
  for (const char* name : fifos) {
    // With O_NONBLOCK an open for writing fails at once when nobody reads the FIFO, so a negative
    // result is the normal case here.
    const int fd = ::open(QFile::encodeName(folder + "/" + name).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
}

TEST_F(PhotoTest, WithoutPicturesTheFolderTextShows) {
  struct Case {
    const char* name;
    QString folder;
  };
  picture("a.png", 4, 4);
  // The folder setting is used exactly as written: a blank at its end is not trimmed but names a
  // different folder.
  const Case cases[] = {{"no folder set", ""}, {"a trailing blank names another folder", folder + " "},
                        {"missing", folder + "/nope"}, {"a folder without pictures", dir.path()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the working folder with a photo on show, so the message below has to
    // come from the changed setting.
    setup->write("folder", folder);
    advance(200);
    ASSERT_TRUE(step().contains("photo"));
    setup->write("folder", c.folder);
    advance(200);
    const QJsonObject b = step();
    EXPECT_FALSE(b.contains("photo"));
    EXPECT_EQ(b.value("photoMissing"), "Bitte im Programm einen Ordner wählen.");
  }
}

}  // namespace
