/*
 * Encodes pictures as JPEG in memory through Qt's image writer; the Base64 form builds on the
 * plain one and passes its failure on.
 */
#include "platform/images/jpeg.h"

#include <QBuffer>
#include <QImageWriter>

std::optional<QByteArray> Jpeg::encode(const QImage& image, int quality) {
  if (image.isNull()) return std::nullopt;
  QByteArray bytes;
  // Writes straight into bytes, which therefore has to outlive it.
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(quality);
  if (!writer.write(image)) return std::nullopt;
  return bytes;
}

std::optional<QString> Jpeg::base64(const QImage& image, int quality) {
  const std::optional<QByteArray> bytes = encode(image, quality);
  if (!bytes) return std::nullopt;
  return QString::fromLatin1(bytes->toBase64());
}
