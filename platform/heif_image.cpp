/*
 * Decodes the primary picture of a HEIF file into a QImage and encodes a QImage as a HEIC file,
 * both through a table of libheif functions loaded on first use. read() checks the file type, then
 * the announced size, decodes, checks the real size and copies the rows into memory that Qt owns.
 * libheif pulls its data through callbacks on the caller's device, which must therefore stay open
 * during the call. Owning pointers release the libheif objects on early returns too.
 */
#include "platform/heif_image.h"

#include <QFile>
#include <QImageReader>

#include "platform/lazy_library.h"

#include <libheif/heif.h>

#include <cstring>
#include <memory>

namespace {

// libheif and its codecs are loaded with the first HEIC photo, not at
// start-up: most of the day no photo is drawn.
#define ZANTOVEL_HEIF_FUNCTIONS(X) \
  X(heif_init) \
  X(heif_check_filetype) \
  X(heif_context_alloc) \
  X(heif_context_encode_image) \
  X(heif_context_free) \
  X(heif_context_get_encoder_for_format) \
  X(heif_context_get_primary_image_handle) \
  X(heif_context_read_from_reader) \
  X(heif_context_write_to_file) \
  X(heif_decode_image) \
  X(heif_encoder_release) \
  X(heif_encoder_set_lossy_quality) \
  X(heif_image_add_plane) \
  X(heif_image_create) \
  X(heif_image_get_height) \
  X(heif_image_get_plane) \
  X(heif_image_get_plane_readonly) \
  X(heif_image_get_width) \
  X(heif_image_handle_get_height) \
  X(heif_image_handle_get_width) \
  X(heif_image_handle_release) \
  X(heif_image_release)

ZANTOVEL_LAZY_API(Heif, heifLibrary, "libheif.so.1", ZANTOVEL_HEIF_FUNCTIONS)

const Heif* heif() {
  // The initializer runs once even when several threads arrive together, and heif_init comes
  // before any other use of the table. A failed load is kept as null and not tried again.
  static const Heif* const api = [] {
    const Heif* h = heifLibrary();
    if (h) h->heif_init(nullptr);
    return h;
  }();
  return api;
}

using Context = std::unique_ptr<heif_context, decltype(&heif_context_free)>;
using Handle = std::unique_ptr<const heif_image_handle, decltype(&heif_image_handle_release)>;
using Image = std::unique_ptr<const heif_image, decltype(&heif_image_release)>;

// With a limit of 256 MB half is 134,217,728 bytes: 8000 x 5000 pixels need 120,000,000 and pass,
// 8000 x 6000 need 144,000,000 and fail. A limit of 0 means none.
bool fits(qint64 width, qint64 height) {
  if (width <= 0 || height <= 0) return false;
  const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
  // The decoded picture and our copy of it, 3 bytes a pixel each.
  return limit == 0 || width * height * 3 <= limit / 2;
}

// libheif reads through the device the caller opened, so the file it checked
// is the file that is decoded.
int64_t position(void* device) { return static_cast<QIODevice*>(device)->pos(); }
// libheif expects 0 for success; a short read counts as a failure.
int readBytes(void* data, size_t size, void* device) {
  return static_cast<QIODevice*>(device)->read(static_cast<char*>(data), qint64(size)) == qint64(size) ? 0 : 1;
}
int seekTo(int64_t at, void* device) { return static_cast<QIODevice*>(device)->seek(at) ? 0 : 1; }
// Answers at once from the device's present size; it does not wait for a file that is still
// growing.
heif_reader_grow_status sizeUpTo(int64_t target, void* device) {
  return target <= static_cast<QIODevice*>(device)->size() ? heif_reader_grow_status_size_reached
                                                           : heif_reader_grow_status_size_beyond_eof;
}
// The values follow the field order of heif_reader: API version, position, read, seek, wait for
// size.
const heif_reader kDeviceReader{1, position, readBytes, seekTo, sizeUpTo};

}  // namespace

std::optional<QImage> HeifImage::read(QIODevice& file) {
  const Heif* h = heif();
  // Decoding seeks back and forth, which a sequential device such as a pipe cannot do.
  if (!h || !file.isReadable() || file.isSequential()) return std::nullopt;
  // Peeking leaves the device's position where it was, so libheif still finds the header there.
  const QByteArray head = file.peek(12);
  if (h->heif_check_filetype(reinterpret_cast<const uint8_t*>(head.constData()), int(head.size())) != heif_filetype_yes_supported)
    return std::nullopt;
  Context context(h->heif_context_alloc(), h->heif_context_free);
  if (!context) return std::nullopt;
  if (h->heif_context_read_from_reader(context.get(), &kDeviceReader, &file, nullptr).code != heif_error_Ok)
    return std::nullopt;
  heif_image_handle* raw = nullptr;
  if (h->heif_context_get_primary_image_handle(context.get(), &raw).code != heif_error_Ok) return std::nullopt;
  Handle handle(raw, h->heif_image_handle_release);
  // Judged from the handle, so an oversized picture is turned away before memory is spent on its
  // pixels.
  if (!fits(h->heif_image_handle_get_width(raw), h->heif_image_handle_get_height(raw))) return std::nullopt;

  // Decoding applies the file's rotation and mirroring.
  heif_image* decoded = nullptr;
  if (h->heif_decode_image(raw, &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code != heif_error_Ok)
    return std::nullopt;
  Image image(decoded, h->heif_image_release);
  // The copy goes by the size of the decoded image, not by what the handle announced.
  const int width = h->heif_image_get_width(decoded, heif_channel_interleaved);
  const int height = h->heif_image_get_height(decoded, heif_channel_interleaved);
  int stride = 0;
  const uint8_t* pixels = h->heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
  // A row holds width * 3 bytes; a smaller stride would let the copy below run past the plane.
  if (!pixels || !fits(width, height) || stride < width * 3) return std::nullopt;
  QImage out(width, height, QImage::Format_RGB888);
  if (out.isNull()) return std::nullopt;
  // Copied row by row because the two buffers may pad differently: at width 10 a row has 30 bytes
  // of pixels, but QImage aligns its line to 32.
  for (int y = 0; y < height; ++y) std::memcpy(out.scanLine(y), pixels + qint64(y) * stride, size_t(width) * 3);
  return out;
}

bool HeifImage::write(const QImage& source, const QString& path, int quality) {
  const Heif* h = heif();
  if (!h) return false;
  // Gives three packed bytes a pixel, the layout of the interleaved RGB plane filled below. A null
  // source stays null and is refused.
  const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
  if (rgb.isNull()) return false;
  Context context(h->heif_context_alloc(), h->heif_context_free);
  heif_encoder* encoder = nullptr;
  // Fails where libheif has no HEVC encoder, even if it can decode such files.
  if (h->heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &encoder).code != heif_error_Ok)
    return false;
  // Declared after the context, so the encoder is released before it.
  std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> owned(encoder, h->heif_encoder_release);
  h->heif_encoder_set_lossy_quality(encoder, quality);
  heif_image* raw = nullptr;
  if (h->heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &raw).code !=
      heif_error_Ok)
    return false;
  std::unique_ptr<heif_image, decltype(&heif_image_release)> image(raw, h->heif_image_release);
  // A new libheif image has no pixel memory; the plane must be added before it can be fetched and
  // filled.
  if (h->heif_image_add_plane(raw, heif_channel_interleaved, rgb.width(), rgb.height(), 8).code != heif_error_Ok)
    return false;
  int stride = 0;
  uint8_t* pixels = h->heif_image_get_plane(raw, heif_channel_interleaved, &stride);
  if (!pixels) return false;
  for (int y = 0; y < rgb.height(); ++y)
    std::memcpy(pixels + qint64(y) * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
  // The encoded picture goes into the context; nothing reaches the disk until the context is
  // written out.
  if (h->heif_context_encode_image(context.get(), raw, encoder, nullptr, nullptr).code != heif_error_Ok) return false;
  return h->heif_context_write_to_file(context.get(), QFile::encodeName(path).constData()).code == heif_error_Ok;
}
