/*
 * Writes pictures with HeifWriter, reads them back with HeifImage and compares the result with the
 * source by size and mean colour error, since the compression is lossy. Further tests tell by
 * colour whether a thumbnail was used, probe the memory bound from both sides and feed in data
 * that is no picture. The last one skips files and codec and hands raw planes straight to the
 * colour conversion.
 */
#include "platform/images/heif_boxes.h"
#include "platform/images/heif_image.h"
#include "platform/images/heif_planes.h"
#include "platform/images/heif_writer.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Bands of strong colours over a grey ramp: a wrong matrix or range shows as
// a large error in some band.
QImage bands(int w, int h) {
  const QRgb colours[] = {qRgb(220, 30, 30), qRgb(30, 200, 40), qRgb(20, 40, 230), qRgb(240, 220, 30),
                          qRgb(200, 40, 200), qRgb(30, 210, 210)};
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Six bands of nearly equal width: x is below w, so the index ends at 5. For w = 1100,
      // column 183 is still band 0 and column 184 starts band 1.
      const int band = x * 6 / w;
      image.setPixel(x, y, y < h / 4 ? qRgb(x * 255 / w, x * 255 / w, x * 255 / w) : colours[band]);
    }
  return image;
}

// The mean difference per channel of two pictures of one size, away from
// the edges between bands, where compression and scaling blur.
double difference(const QImage& a, const QImage& b) {
  // Far above any limit used here, so a wrong size fails the comparison and pixels are never read
  // out of range.
  if (a.size() != b.size()) return 1e9;
  double sum = 0;
  qint64 n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const int band = x * 6 / a.width();
      // The distance from the band's first column, its start rounded up: for width 1100, band 1
      // starts at (1100 + 5) / 6 = 184. With the limit of 1100 / 30 = 36, columns 184 to 219 are
      // left out.
      const int edge = std::abs(x - (band * a.width() + 5) / 6);
      if (edge < a.width() / 30 || std::abs(y - a.height() / 4) < a.height() / 30) continue;
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
      n += 3;
    }
  return sum / double(std::max<qint64>(n, 1));
}

class HeifImageTest : public testing::Test {
protected:
  // The longer side of the result is at most longest; 0 asks for the full size. A file that cannot
  // be opened gives the same empty answer as one that cannot be read as HEIF.
  std::optional<QImage> read(const QString& name, int longest) {
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return HeifImage::read(file, longest);
  }
  QTemporaryDir dir;
};

TEST_F(HeifImageTest, GridsAndSinglePicturesReadBackInTheirColours) {
  const QImage source = bands(1100, 700);
  struct Case {
    const char* name;
    HeifWriter::Layout layout;
  };
  // Neither 512 nor 256 divides 1100 or 700, so getting the exact source size back shows that no
  // padding of the outer tiles is left in the picture.
  const Case cases[] = {{"single", {}}, {"grid", {512, {}, {}}}, {"small tiles", {256, {}, {}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(HeifWriter::write(source, dir.filePath("p.heic"), 90, c.layout));
    const std::optional<QImage> whole = read("p.heic", 0);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), source.size());
    EXPECT_LT(difference(*whole, source), 4);
    const std::optional<QImage> small = read("p.heic", 480);
    ASSERT_TRUE(small);
    // 700 * 480 / 1100 is 305.45, rounded to 305. The source is scaled to exactly this size below,
    // as difference accepts only equal sizes.
    EXPECT_EQ(small->size(), QSize(480, 305));
    EXPECT_LT(difference(*small, source.scaled(480, 305, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)), 4);
  }
}

TEST_F(HeifImageTest, AThumbnailIsReadWhenItIsLargeEnough) {
  QImage blue(1200, 800, QImage::Format_RGB32);
  blue.fill(qRgb(0, 0, 255));
  struct Case {
    const char* name;
    QSize thumbnail;
    bool taken;
  };
  // The main picture is 1200 × 800, so 480 asks for 480 × 320. A thumbnail must reach that size
  // and keep the 3:2 shape; 600 × 600 is large enough but would distort the picture.
  const Case cases[] = {{"larger than asked", {600, 400}, true},
                        {"exactly as asked", {480, 320}, true},
                        {"too small", {320, 214}, false},
                        {"other proportions", {600, 600}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage red(c.thumbnail, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    ASSERT_TRUE(HeifWriter::write(blue, dir.filePath("t.heic"), 70, {512, red, {}}));
    const std::optional<QImage> got = read("t.heic", 480);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->size(), QSize(480, 320));
    const QRgb middle = got->pixel(240, 160);
    // The thumbnail is red and the main picture blue, so the middle pixel tells which one was
    // decoded. The limit of 200 leaves room for compression loss.
    EXPECT_EQ(qRed(middle) > 200, c.taken) << qRed(middle);
    EXPECT_EQ(qBlue(middle) > 200, !c.taken) << qBlue(middle);
  }
}

TEST_F(HeifImageTest, ThePlanesMustFitTheMemoryBound) {
  // 1100 × 700 at 8 bits: 2,310,000 bytes of planes at most.
  ASSERT_TRUE(HeifWriter::write(bands(1100, 700), dir.filePath("p.heic"), 60, {512, {}, {}}));
  QFile file(dir.filePath("p.heic"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(HeifImage::read(file, 480, 2309999), std::nullopt);
  // The first read may have moved the position, and the second must start at the head of the file.
  ASSERT_TRUE(file.seek(0));
  EXPECT_NE(HeifImage::read(file, 480, 2310000), std::nullopt);
  // A 48-megapixel phone photo fits with room, an 8-bit 90-megapixel one not.
  EXPECT_LT(8064 * 6048 * 3, HeifImage::kPlaneBytes * 2 / 3);
  // This is 270,000,000 bytes, while the phone photo takes 146,313,216 and must stay below two
  // thirds of the bound. Together the two checks hold the bound between about 219.5 and 270
  // million bytes.
  EXPECT_GT(qint64(10000) * 9000 * 3, HeifImage::kPlaneBytes);
}

TEST_F(HeifImageTest, WhatIsNoHeifIsRefused) {
  QBuffer empty;
  empty.open(QIODevice::ReadOnly);
  EXPECT_EQ(HeifImage::read(empty, 480), std::nullopt);
  // A well-formed ftyp box of 24 bytes (0x18) with nothing after it. The literal is split because
  // "\x18f" would be read as one longer hex escape, and the length is given because the zero bytes
  // would otherwise end the string.
  QByteArray broken("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24);
  QBuffer header(&broken);
  header.open(QIODevice::ReadOnly);
  EXPECT_EQ(HeifImage::read(header, 480), std::nullopt);
  EXPECT_EQ(HeifBoxes::primary("not a file"), std::nullopt);
}

TEST(HeifPlanesTest, LimitedRangeAndTheMatricesGiveTheColoursTheyDescribe) {
  // Matrix 6 is BT.601, 1 is BT.709, and 0 means that the planes hold green, blue and red
  // directly, so 10, 20, 30 becomes red 30, green 10, blue 20. At 10 bits the limited range is
  // four times that of 8 bits: white is 235 * 4 = 940, neutral chroma 128 * 4 = 512.
  struct Case {
    int matrix;
    bool full;
    int bits;
    int y, cb, cr;
    QRgb expected;
  };
  // Pure red and white in BT.601 and BT.709, full and limited range.
  const Case cases[] = {
      {6, true, 8, 76, 85, 255, qRgb(255, 0, 0)},     {6, false, 8, 81, 90, 240, qRgb(255, 0, 0)},
      {1, true, 8, 54, 99, 255, qRgb(255, 0, 0)},     {1, false, 8, 63, 102, 240, qRgb(255, 0, 0)},
      {6, false, 10, 940, 512, 512, qRgb(255, 255, 255)}, {0, true, 8, 10, 20, 30, qRgb(30, 10, 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.matrix * 100 + c.bits);
    const int size = c.bits > 8 ? 2 : 1;
    // Chroma has half the width and height of luma, as in 4:2:0. The planes refer to these buffers
    // by pointer, so the buffers must outlive the call to picture.
    std::vector<uint8_t> y(std::size_t(4 * 4 * size)), cb(std::size_t(2 * 2 * size)), cr(std::size_t(2 * 2 * size));
    auto fill = [size](std::vector<uint8_t>& plane, int value) {
      // Samples above 8 bits take two bytes, the low one first: 940 is 0x3AC, stored as 0xAC,
      // 0x03.
      for (std::size_t i = 0; i < plane.size(); i += std::size_t(size)) {
        plane[i] = uint8_t(value & 0xff);
        if (size == 2) plane[i + 1] = uint8_t(value >> 8);
      }
    };
    fill(y, c.y), fill(cb, c.cb), fill(cr, c.cr);
    HeifPlanes::Planes planes;
    planes.colour = {c.matrix, c.full};
    // The second value is the row length in bytes, not samples, so it doubles for 10 bits while
    // width and height stay the same.
    planes.planes = {{y.data(), 4 * size, 4, 4, c.bits}, {cb.data(), 2 * size, 2, 2, c.bits},
                     {cr.data(), 2 * size, 2, 2, c.bits}};
    const QImage got = HeifPlanes::picture(planes, 2);
    ASSERT_EQ(got.size(), QSize(2, 2));
    const QRgb p = got.pixel(1, 1);
    // The inputs are rounded to whole numbers, so an exact match cannot be asked: full-range
    // BT.601 red gives 76 + 1.402 * (255 - 128), about 254.
    EXPECT_LE(std::abs(qRed(p) - qRed(c.expected)), 3) << qRed(p);
    EXPECT_LE(std::abs(qGreen(p) - qGreen(c.expected)), 3) << qGreen(p);
    EXPECT_LE(std::abs(qBlue(p) - qBlue(c.expected)), 3) << qBlue(p);
  }
}

}  // namespace
