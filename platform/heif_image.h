#pragma once

#include <QIODevice>
#include <QImage>
#include <QString>

#include <optional>

// HEIF pictures (the phones' HEIC photos), which Qt cannot read itself.
namespace HeifImage {

// The primary picture of the opened file, turned upright as the file says.
// None when it is no HEIF file, cannot be decoded, or would need more memory
// than Qt's image reader allows (QImageReader::allocationLimit()). Any thread.
std::optional<QImage> read(QIODevice& file);

// Writes `image` as a HEIC file at `quality` (0…100). For tests and benches,
// which need such files.
bool write(const QImage& image, const QString& path, int quality);

}  // namespace HeifImage
