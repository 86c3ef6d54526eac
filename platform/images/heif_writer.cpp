/*
 * Turns a picture into a HEIC file, either as one encoded image or as a grid of separately encoded
 * tiles with an optional thumbnail. Each piece first becomes a complete HEIF file in memory; for a
 * grid or a thumbnail, HeifBoxes::primary reduces every such file to a Coded value and
 * HeifBoxes::grid joins these into the final bytes. The target path is opened only once all bytes
 * are ready, so a failed encoding leaves an earlier file untouched.
 */
#include "platform/images/heif_writer.h"

#include <QFile>

#include "platform/images/heif_boxes.h"
#include "platform/images/heif_library.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

// The encoder's functions, bound apart from the reader's (heif_library.h).
#define ZANTOVEL_HEIF_WRITER_FUNCTIONS(X) \
  X(heif_init) \
  X(heif_context_alloc) \
  X(heif_context_encode_image) \
  X(heif_context_free) \
  X(heif_context_get_encoder_for_format) \
  X(heif_context_write) \
  X(heif_encoder_release) \
  X(heif_encoder_set_lossy_quality) \
  X(heif_encoder_set_parameter) \
  X(heif_image_add_plane) \
  X(heif_image_create) \
  X(heif_image_get_plane) \
  X(heif_image_release)

ZANTOVEL_HEIF_API(ZANTOVEL_HEIF_WRITER_FUNCTIONS)

heif_error appendBytes(heif_context*, const void* data, size_t size, void* out) {
  // libheif may hand over the file in several pieces, so each is appended to the array that came
  // in as the user pointer.
  static_cast<QByteArray*>(out)->append(static_cast<const char*>(data), qsizetype(size));
  return {heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// One picture as a whole HEIF file in memory; empty on failure.
QByteArray encoded(const Heif& h, const QImage& source, int quality, const QString& preset) {
  // RGB888 has the byte order of libheif's interleaved RGB, so whole rows can be copied below; an
  // alpha channel is lost here.
  const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
  if (rgb.isNull()) return {};
  HeifContext context(h.heif_context_alloc(), h.heif_context_free);
  heif_encoder* encoder = nullptr;
  if (h.heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &encoder).code != heif_error_Ok)
    return {};
  // Owned from here on, so that each early return releases the encoder, and does so before the
  // context declared above it.
  std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> owned(encoder, h.heif_encoder_release);
  h.heif_encoder_set_lossy_quality(encoder, quality);
  if (!preset.isEmpty()) h.heif_encoder_set_parameter(encoder, "preset", preset.toLatin1().constData());
  heif_image* raw = nullptr;
  if (h.heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &raw).code !=
      heif_error_Ok)
    return {};
  std::unique_ptr<heif_image, decltype(&heif_image_release)> image(raw, h.heif_image_release);
  if (h.heif_image_add_plane(raw, heif_channel_interleaved, rgb.width(), rgb.height(), 8).code != heif_error_Ok)
    return {};
  int stride = 0;
  uint8_t* pixels = h.heif_image_get_plane(raw, heif_channel_interleaved, &stride);
  if (!pixels) return {};
  // Row by row, because the two sides pad differently: a QImage row is aligned to 4 bytes, so 5
  // pixels take 15 bytes but 16 in memory, while libheif reports its own stride.
  for (int y = 0; y < rgb.height(); ++y)
    std::memcpy(pixels + qint64(y) * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
  if (h.heif_context_encode_image(context.get(), raw, encoder, nullptr, nullptr).code != heif_error_Ok) return {};
  QByteArray out;
  heif_writer writer{1, appendBytes};
  if (h.heif_context_write(context.get(), &writer, &out).code != heif_error_Ok) return {};
  return out;
}

// The tiles of `image`, row by row; those at the right and bottom edges run
// past it (black), as the grid cuts them off again.
std::vector<QImage> tilesOf(const QImage& image, int tile, int& columns) {
  // Rounded up so that a partial last column counts: width 1000 with tiles of 512 gives 1511 / 512
  // = 2. The tile must be above 0.
  columns = (image.width() + tile - 1) / tile;
  const int rows = (image.height() + tile - 1) / tile;
  std::vector<QImage> tiles;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) tiles.push_back(image.copy(c * tile, r * tile, tile, tile));
  return tiles;
}

// Encodes the pictures on a few threads of their own; none when one fails.
std::optional<std::vector<HeifBoxes::Coded>> codedAll(const Heif& h, const std::vector<QImage>& pictures, int quality,
                                                      const QString& preset) {
  // One slot per picture, sized beforehand: the workers write to separate elements without a lock,
  // and the tiles keep their order whichever thread finishes first.
  std::vector<std::optional<HeifBoxes::Coded>> coded(pictures.size());
  std::atomic<std::size_t> next{0};
  // The atomic counter gives each index to one worker, so a slow tile holds up only its own
  // thread.
  auto work = [&] {
    for (std::size_t i = next++; i < pictures.size(); i = next++)
      coded[i] = HeifBoxes::primary(encoded(h, pictures[i], quality, preset));
  };
  std::vector<std::thread> workers;
  const std::size_t count = std::min<std::size_t>(pictures.size(), 6);
  for (std::size_t i = 0; i < count; ++i) workers.emplace_back(work);
  for (std::thread& worker : workers) worker.join();
  std::vector<HeifBoxes::Coded> out;
  for (auto& one : coded) {
    if (!one) return std::nullopt;
    out.push_back(std::move(*one));
  }
  return out;
}

}  // namespace

bool HeifWriter::write(const QImage& source, const QString& path, int quality, const Layout& layout) {
  const Heif* h = heif();
  if (!h || source.isNull()) return false;
  QByteArray bytes;
  if (layout.tile <= 0 && layout.thumbnail.isNull()) {
    bytes = encoded(*h, source, quality, layout.preset);
  } else {
    int columns = 1;
    // With a thumbnail but no tiling, the whole picture goes through as a grid of one, and columns
    // stays 1.
    const std::vector<QImage> pictures = layout.tile > 0 ? tilesOf(source, layout.tile, columns) : std::vector{source};
    const std::optional<std::vector<HeifBoxes::Coded>> tiles = codedAll(*h, pictures, quality, layout.preset);
    std::optional<HeifBoxes::Coded> thumbnail;
    if (!layout.thumbnail.isNull()) {
      thumbnail = HeifBoxes::primary(encoded(*h, layout.thumbnail, quality, layout.preset));
      if (!thumbnail) return false;
    }
    if (!tiles) return false;
    // The source's own size goes along, since the edge tiles reach past it.
    bytes = HeifBoxes::grid(*tiles, columns, quint32(source.width()), quint32(source.height()), thumbnail);
  }
  if (bytes.isEmpty()) return false;
  QFile out(path);
  return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
}
