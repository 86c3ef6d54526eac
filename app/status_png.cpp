#include "app/status_png.h"

#include <QtEndian>

#include <array>

namespace {

quint32 crc32(const QByteArray& bytes) {
  static const std::array<quint32, 256> table = [] {
    std::array<quint32, 256> t{};
    for (quint32 n = 0; n < 256; ++n) {
      quint32 c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  quint32 c = 0xffffffffu;
  for (const char byte : bytes) c = table[(c ^ quint8(byte)) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

QByteArray bigEndian(quint32 value) {
  QByteArray bytes(4, '\0');
  qToBigEndian(value, bytes.data());
  return bytes;
}

// Length, type and data, and the checksum over type and data.
QByteArray chunk(const char type[5], const QByteArray& data) {
  const QByteArray body = QByteArray(type, 4) + data;
  return bigEndian(quint32(data.size())) + body + bigEndian(crc32(body));
}

}  // namespace

QByteArray StatusPng::encode(const QImage& image) {
  if (image.isNull()) return {};
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  const int width = rgba.width(), height = rgba.height();
  // Width, height, 8 bits a sample, colour with alpha, the one compression
  // and filter method, not interlaced.
  const QByteArray header = bigEndian(quint32(width)) + bigEndian(quint32(height)) + QByteArray("\x08\x06\x00\x00\x00", 5);
  QByteArray rows;
  rows.reserve(qsizetype(height) * (1 + 4 * qsizetype(width)));
  for (int y = 0; y < height; ++y) {
    rows += '\0';  // no filter
    rows.append(reinterpret_cast<const char*>(rgba.constScanLine(y)), 4 * qsizetype(width));
  }
  // qCompress puts the length before the zlib stream that PNG wants bare.
  const QByteArray data = qCompress(rows, 9).mid(4);
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", data) + chunk("IEND", {});
}
