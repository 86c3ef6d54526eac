#include "app/status_picture.h"

#include "app/status_png.h"
#include "platform/core/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QXmlStreamReader>

#include <cmath>
#include <vector>

namespace {

QString pathIn(const QString& folder, int size) {
  return QStringLiteral("%1/hicolor/%2x%2/apps/%3.png").arg(folder).arg(size).arg(StatusPicture::name());
}

QString scalablePath(const QString& folder) {
  return QStringLiteral("%1/hicolor/scalable/apps/%2.svg").arg(folder, StatusPicture::name());
}

// The scalable picture as scripts/draw-icons writes it: filled rectangles
// on a square view box, in the order they are painted.
struct Shape {
  QRectF rect;
  QColor colour;
};
struct Scalable {
  double side = 0;
  std::vector<Shape> shapes;
};

Scalable readScalable(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  Scalable picture;
  QXmlStreamReader xml(&file);
  while (xml.readNextStartElement()) {
    const auto attributes = xml.attributes();
    const auto number = [&](const char* name) { return attributes.value(QLatin1String(name)).toDouble(); };
    if (xml.name() == QLatin1String("svg")) {
      const QList<QStringView> box = attributes.value(QLatin1String("viewBox")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
      picture.side = box.size() == 4 ? box[2].toDouble() : number("width");
      continue;  // into its children
    }
    if (xml.name() == QLatin1String("rect")) {
      const QColor colour = QColor::fromString(attributes.value(QLatin1String("fill")));
      const QRectF rect(number("x"), number("y"), number("width"), number("height"));
      if (colour.isValid() && rect.isValid()) picture.shapes.push_back({rect, colour});
    }
    xml.skipCurrentElement();
  }
  if (xml.hasError() || picture.side <= 0) return {};
  return picture;
}

// An edge at `e` pixels on a row of `n`, moved to the nearest pixel border;
// an edge right of the middle is rounded as its mirror image left of it is,
// so the picture stays symmetric about the middle at every size.
int acrossEdge(double e, int n) {
  return 2 * e <= n ? int(std::floor(e + 0.5)) : n - int(std::floor(n - e + 0.5));
}

int downEdge(double e) { return int(std::floor(e + 0.5)); }

// A shape on `n` pixels: every edge on a pixel border, none thinner than a pixel.
QRect onGrid(const QRectF& shape, double scale, int n) {
  int left = acrossEdge(shape.left() * scale, n), right = acrossEdge(shape.right() * scale, n);
  if (right <= left) {
    // Grown away from the middle, as its mirror image is.
    if (2 * shape.center().x() * scale < n) right = left + 1;
    else left = right - 1;
  }
  const int top = downEdge(shape.top() * scale);
  const int bottom = std::max(top + 1, downEdge(shape.bottom() * scale));
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QImage laid(const Scalable& picture, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  const double scale = size / picture.side;
  for (const Shape& shape : picture.shapes) painter.fillRect(onGrid(shape.rect, scale, size), shape.colour);
  return image;
}

QImage handDrawn(const QString& folder, int size) {
  QImageReader reader(pathIn(folder, size), "png");
  // Read by Qt's own PNG reader: probing would load every image plugin
  // and keep them, and their libraries, in memory for the whole run.
  reader.setAutoDetectImageFormat(false);
  const QImage image = reader.read();
  return image.size() == QSize(size, size) ? image : QImage();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  return QDir().mkpath(QFileInfo(path).path()) && Files::writeAtomic(path, bytes);
}

// A hicolor tree of every offered size, each a fixed size of its own.
bool writeSized(const QString& root) {
  QStringList folders;
  for (int size : StatusPicture::offered()) {
    const QByteArray png = StatusPng::encode(StatusPicture::at(size));
    if (png.isEmpty() || !writeFile(pathIn(root, size), png)) return false;
    folders << QStringLiteral("%1x%1/apps").arg(size);
  }
  QByteArray index = "[Icon Theme]\nName=Hicolor\nDirectories=" + folders.join(QLatin1Char(',')).toUtf8() + "\n";
  for (int size : StatusPicture::offered())
    index += QStringLiteral("\n[%1x%1/apps]\nSize=%1\nContext=Applications\nType=Fixed\n").arg(size).toUtf8();
  return writeFile(root + QStringLiteral("/hicolor/index.theme"), index);
}

// Draws the picture afresh for each size and scale it is asked for.
class PictureEngine final : public QIconEngine {
public:
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const int side = std::min(rect.width(), rect.height());
    QImage image = StatusPicture::at(int(std::lround(side * ratio)));
    if (image.isNull()) return;
    image.setDevicePixelRatio(ratio);
    const QRect place(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side);
    painter->drawImage(place, image);
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    const int side = std::min(size.width(), size.height());
    return QSize(side, side);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }

  QPixmap scaledPixmap(const QSize& size, QIcon::Mode, QIcon::State, qreal scale) override {
    const int side = int(std::lround(std::min(size.width(), size.height()) * scale));
    QPixmap pixmap = QPixmap::fromImage(StatusPicture::at(side));
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
  }

  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> list;
    for (int size : StatusPicture::offered()) list.append(QSize(size, size));
    return list;
  }

  QString key() const override { return QStringLiteral("zantovel-picture"); }
  QIconEngine* clone() const override { return new PictureEngine; }
};

}  // namespace

QString StatusPicture::name() { return QStringLiteral("zantovel"); }

QList<int> StatusPicture::sizes() { return {16, 22, 24, 32}; }

QList<int> StatusPicture::offered() {
  QList<int> list;
  for (int size = 16; size <= 64; size += size < 32 ? 1 : 2) list.append(size);
  return list;
}

QString StatusPicture::themeFolder() {
  // Where an install puts share/icons, seen from the program: the build lays
  // the tree at the same place.
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/" ZANTOVEL_ICON_FOLDER);
  return QFile::exists(pathIn(folder, sizes().constFirst())) ? folder : QString();
}

QString StatusPicture::sizedFolder() {
  // Written once per run; the same bytes every time, so runs that share the
  // folder never see a half-written file of another's.
  static const QString folder = [] {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || themeFolder().isEmpty()) return QString();
    const QString root = runtime + QStringLiteral("/zantovel/icons");
    return writeSized(root) ? root : QString();
  }();
  return folder.isEmpty() ? themeFolder() : folder;
}

QImage StatusPicture::at(int size) {
  const QString folder = themeFolder();
  if (folder.isEmpty() || size <= 0) return {};
  if (sizes().contains(size)) {
    const QImage image = handDrawn(folder, size);
    if (!image.isNull()) return image;
  }
  // Read once: the tree does not change while the program runs.
  static const Scalable scalable = readScalable(scalablePath(folder));
  return scalable.shapes.empty() ? QImage() : laid(scalable, size);
}

QList<QImage> StatusPicture::drawn() {
  QList<QImage> images;
  for (int size : offered()) {
    const QImage image = at(size);
    if (!image.isNull()) images.append(image);
  }
  return images;
}

QImage StatusPicture::title() {
  QImage image(72, 18, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  QFont font = painter.font();
  font.setPixelSize(12);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Zantovel"));
  return image;
}

QIcon StatusPicture::icon() {
  if (themeFolder().isEmpty()) return {};
  return QIcon(new PictureEngine);
}
