#include "app/status_picture.h"

#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

namespace {

QString pathIn(const QString& folder, int size) {
  return QStringLiteral("%1/hicolor/%2x%2/apps/%3.png").arg(folder).arg(size).arg(StatusPicture::name());
}

}  // namespace

QString StatusPicture::name() { return QStringLiteral("zantovel"); }

QList<int> StatusPicture::sizes() { return {16, 22, 24, 32}; }

QString StatusPicture::themeFolder() {
  // Where an install puts share/icons, seen from the program: the build lays
  // the tree at the same place.
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/" ZANTOVEL_ICON_FOLDER);
  return QFile::exists(pathIn(folder, sizes().constFirst())) ? folder : QString();
}

QList<QImage> StatusPicture::drawn() {
  const QString folder = themeFolder();
  if (folder.isEmpty()) return {};
  QList<QImage> images;
  for (int size : sizes()) {
    QImageReader reader(pathIn(folder, size), "png");
    // Read by Qt's own PNG reader: probing would load every image plugin
    // and keep them, and their libraries, in memory for the whole run.
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.size() == QSize(size, size)) images.append(image);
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
  QIcon icon;
  for (const QImage& image : drawn()) icon.addPixmap(QPixmap::fromImage(image));
  return icon;
}
