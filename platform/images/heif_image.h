#pragma once

#include <QIODevice>
#include <QImage>

#include <optional>

// HEIF pictures (the phones' HEIC photos), which Qt cannot read itself.
namespace HeifImage {

// The most memory the decoded planes of one picture may take: 256 MiB, so
// 8-bit photos up to 89 megapixels (three planes of one byte a sample at
// most; today's phones take 48 and 50), 10- and 12-bit ones up to 44. The RGB
// picture made from them is small (at most twice the side asked for).
inline constexpr qint64 kPlaneBytes = qint64(256) * 1024 * 1024;

// The primary picture of the opened file, turned upright as the file says,
// with its longer side at most `longest` pixels (0: as stored). A thumbnail
// the file carries is read instead when it is at least that large, and a
// larger picture is shrunk from its decoded planes, before it becomes RGB.
// libheif decodes the tiles of a grid picture (the phones' way) on worker
// threads. None when the file is no HEIF file, cannot be decoded, or its
// planes would take more than `planeBytes`. Any thread.
std::optional<QImage> read(QIODevice& file, int longest = 0, qint64 planeBytes = kPlaneBytes);

}  // namespace HeifImage
