/*
 * Reads a HEIF photo from an open device into a QImage, at a reduced size if asked. The libheif
 * functions are reached through a table loaded on first use, and libheif fetches the file's bytes
 * through callbacks on the caller's device. Reading picks the primary picture or a sufficient
 * thumbnail, checks the memory its planes would need, decodes it, and hands the planes and their
 * colour description to HeifPlanes for shrinking and conversion. The planes are borrowed from the
 * decoded image, so the image has to live until that conversion is done.
 */
#include "platform/images/heif_image.h"

#include "platform/images/heif_library.h"
#include "platform/images/heif_planes.h"

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

namespace {

// libheif and its codecs are loaded with the first HEIC photo, not at
// start-up: most of the day no photo is drawn.
#define ZANTOVEL_HEIF_FUNCTIONS(X) \
  X(heif_init) \
  X(heif_check_filetype) \
  X(heif_context_alloc) \
  X(heif_context_free) \
  X(heif_context_get_primary_image_handle) \
  X(heif_context_read_from_reader) \
  X(heif_context_set_max_decoding_threads) \
  X(heif_decode_image) \
  X(heif_image_get_bits_per_pixel_range) \
  X(heif_image_get_colorspace) \
  X(heif_image_get_height) \
  X(heif_image_get_nclx_color_profile) \
  X(heif_image_get_plane_readonly) \
  X(heif_image_get_width) \
  X(heif_image_handle_get_height) \
  X(heif_image_handle_get_list_of_thumbnail_IDs) \
  X(heif_image_handle_get_luma_bits_per_pixel) \
  X(heif_image_handle_get_nclx_color_profile) \
  X(heif_image_handle_get_number_of_thumbnails) \
  X(heif_image_handle_get_thumbnail) \
  X(heif_image_handle_get_width) \
  X(heif_image_handle_release) \
  X(heif_image_has_channel) \
  X(heif_image_release) \
  X(heif_nclx_color_profile_free)

// Declares the table and heif() inside this unnamed namespace. The calls below go through the
// table, so a libheif function newly used here has to join the list first.
ZANTOVEL_HEIF_API(ZANTOVEL_HEIF_FUNCTIONS)

using Handle = std::unique_ptr<const heif_image_handle, decltype(&heif_image_handle_release)>;
using Image = std::unique_ptr<const heif_image, decltype(&heif_image_release)>;

// libheif reads through the device the caller opened, so the file it checked
// is the file that is decoded.
int64_t position(void* device) { return static_cast<QIODevice*>(device)->pos(); }
// Returns 0 for success, as libheif expects. A short read counts as a failure, since libheif asks
// for exactly `size` bytes.
int readBytes(void* data, size_t size, void* device) {
  return static_cast<QIODevice*>(device)->read(static_cast<char*>(data), qint64(size)) == qint64(size) ? 0 : 1;
}
int seekTo(int64_t at, void* device) { return static_cast<QIODevice*>(device)->seek(at) ? 0 : 1; }
// The device is taken as complete, so there is nothing to wait for: a target is either within its
// size now or beyond the end.
heif_reader_grow_status sizeUpTo(int64_t target, void* device) {
  return target <= static_cast<QIODevice*>(device)->size() ? heif_reader_grow_status_size_reached
                                                           : heif_reader_grow_status_size_beyond_eof;
}
// The leading 1 is the version of libheif's reader interface. The table is static, so it stays
// valid for as long as a context may call it.
const heif_reader kDeviceReader{1, position, readBytes, seekTo, sizeUpTo};

// The decoded planes, three at most, at 1 byte a sample (2 beyond 8 bits).
bool fits(const Heif& h, const heif_image_handle* handle, qint64 planeBytes) {
  const qint64 width = h.heif_image_handle_get_width(handle);
  const qint64 height = h.heif_image_handle_get_height(handle);
  if (width <= 0 || height <= 0) return false;
  const qint64 sample = h.heif_image_handle_get_luma_bits_per_pixel(handle) > 8 ? 2 : 1;
  // Counts three full planes even where chroma is stored smaller, so the estimate is on the high
  // side. At 8000 × 6000 it is 144,000,000 bytes for 8 bits, within 256 MiB, but 288,000,000 for
  // 10 bits, which is refused.
  return width * height * 3 * sample <= planeBytes;
}

// The smallest thumbnail at least `side` pixels on its longer side and of the
// picture's own proportions; none when there is no such thumbnail.
Handle fittingThumbnail(const Heif& h, const heif_image_handle* primary, int side) {
  Handle best(nullptr, h.heif_image_handle_release);
  const qint64 pw = h.heif_image_handle_get_width(primary), ph = h.heif_image_handle_get_height(primary);
  const int count = h.heif_image_handle_get_number_of_thumbnails(primary);
  if (side <= 0 || count <= 0 || pw <= 0 || ph <= 0) return best;
  std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
  // The number actually listed bounds the loop, not the number announced before.
  const int listed = h.heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), count);
  for (int i = 0; i < listed; ++i) {
    heif_image_handle* raw = nullptr;
    if (h.heif_image_handle_get_thumbnail(primary, ids[std::size_t(i)], &raw).code != heif_error_Ok) continue;
    // Owned at once, so that a thumbnail skipped below is released too.
    Handle thumb(raw, h.heif_image_handle_release);
    const qint64 tw = h.heif_image_handle_get_width(raw), th = h.heif_image_handle_get_height(raw);
    // Compares the proportions by cross-multiplying, with 1 % to spare. For a 4000 × 2250 picture
    // a 160 × 120 thumbnail gives 360,000 against 480,000 and is turned down; a 320 × 180 one
    // matches exactly.
    const bool proportional = std::abs(tw * ph - th * pw) * 100 <= tw * ph;
    if (std::max(tw, th) < side || !proportional) continue;
    // Among those large enough the narrowest wins; at equal width the first listed stays.
    if (!best || tw < h.heif_image_handle_get_width(best.get())) best = std::move(thumb);
  }
  return best;
}

// Asks the decoded image first, then the handle in the file, and otherwise keeps the defaults.
// libheif allocates the profile, so it is freed here once its two values are copied.
HeifPlanes::Colour colourOf(const Heif& h, const heif_image* image, const heif_image_handle* handle) {
  heif_color_profile_nclx* nclx = nullptr;
  if (h.heif_image_get_nclx_color_profile(image, &nclx).code != heif_error_Ok || !nclx) {
    nclx = nullptr;
    if (h.heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok) nclx = nullptr;
  }
  HeifPlanes::Colour colour;  // libheif's own default: BT.601, full range
  if (nclx) {
    colour.matrix = int(nclx->matrix_coefficients);
    colour.fullRange = nclx->full_range_flag != 0;
    h.heif_nclx_color_profile_free(nclx);
  }
  return colour;
}

// The result holds pointers into `image` and must not be used after its release. The planes are
// pushed in the order HeifPlanes::picture indexes them: Y, Cb, Cr or R, G, B.
std::optional<HeifPlanes::Planes> planesOf(const Heif& h, const heif_image* image) {
  HeifPlanes::Planes planes;
  const heif_colorspace space = h.heif_image_get_colorspace(image);
  std::vector<heif_channel> channels;
  if (space == heif_colorspace_YCbCr) {
    planes.kind = HeifPlanes::Kind::YCbCr;
    channels = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
  } else if (space == heif_colorspace_monochrome) {
    planes.kind = HeifPlanes::Kind::Gray;
    channels = {heif_channel_Y};
  } else if (space == heif_colorspace_RGB && h.heif_image_has_channel(image, heif_channel_R)) {
    planes.kind = HeifPlanes::Kind::Rgb;
    channels = {heif_channel_R, heif_channel_G, heif_channel_B};
  } else {
    return std::nullopt;
  }
  for (heif_channel channel : channels) {
    HeifPlanes::Plane plane;
    plane.data = h.heif_image_get_plane_readonly(image, channel, &plane.stride);
    plane.width = h.heif_image_get_width(image, channel);
    plane.height = h.heif_image_get_height(image, channel);
    plane.bits = h.heif_image_get_bits_per_pixel_range(image, channel);
    // The upper bound of 16 bits matches the widest sample shrink() reads, and the lower one keeps
    // its bit shifts valid.
    if (!plane.data || plane.width <= 0 || plane.height <= 0 || plane.bits < 1 || plane.bits > 16) return std::nullopt;
    planes.planes.push_back(plane);
  }
  return planes;
}

// hardware_concurrency may return 0 when the number is unknown; the clamp turns that into one
// thread.
int decodingThreads() { return int(std::clamp(std::thread::hardware_concurrency(), 1u, 16u)); }

}  // namespace

std::optional<QImage> HeifImage::read(QIODevice& file, int longest, qint64 planeBytes) {
  const Heif* h = heif();
  // libheif jumps about in the file, which a sequential device such as a socket cannot do.
  if (!h || !file.isReadable() || file.isSequential()) return std::nullopt;
  // peek leaves the position alone, so the reader callbacks start where the caller left the
  // device.
  const QByteArray head = file.peek(12);
  if (h->heif_check_filetype(reinterpret_cast<const uint8_t*>(head.constData()), int(head.size())) != heif_filetype_yes_supported)
    return std::nullopt;
  // Declared before the handles and the image, so it is destroyed after them. libheif may come
  // back to the device while decoding, so the file has to stay open throughout.
  HeifContext context(h->heif_context_alloc(), h->heif_context_free);
  if (!context) return std::nullopt;
  h->heif_context_set_max_decoding_threads(context.get(), decodingThreads());
  if (h->heif_context_read_from_reader(context.get(), &kDeviceReader, &file, nullptr).code != heif_error_Ok)
    return std::nullopt;
  heif_image_handle* raw = nullptr;
  if (h->heif_context_get_primary_image_handle(context.get(), &raw).code != heif_error_Ok) return std::nullopt;
  Handle primary(raw, h->heif_image_handle_release);
  const QSize stored(h->heif_image_handle_get_width(raw), h->heif_image_handle_get_height(raw));
  const QSize wanted = HeifPlanes::fitted(stored, longest);
  // A 4000 × 3000 photo wanted at 256 needs 256 × 192, so a 320 × 240 thumbnail will do. With
  // `longest` at 0 the full side is needed, and a smaller thumbnail is never taken.
  Handle thumbnail = fittingThumbnail(*h, raw, std::max(wanted.width(), wanted.height()));
  const heif_image_handle* chosen = thumbnail ? thumbnail.get() : raw;
  // Checked on the picture chosen, before decoding allocates anything: a photo too large by itself
  // can still be shown through its thumbnail.
  if (!fits(*h, chosen, planeBytes)) return std::nullopt;

  // Decoded in the file's own colours and layout (and turned upright): the
  // planes are shrunk first, so only a small picture becomes RGB.
  heif_image* decoded = nullptr;
  if (h->heif_decode_image(chosen, &decoded, heif_colorspace_undefined, heif_chroma_undefined, nullptr).code !=
      heif_error_Ok)
    return std::nullopt;
  Image image(decoded, h->heif_image_release);
  std::optional<HeifPlanes::Planes> planes = planesOf(*h, decoded);
  if (!planes) return std::nullopt;
  planes->colour = colourOf(*h, decoded, chosen);
  const QImage out = HeifPlanes::picture(*planes, longest);
  if (out.isNull()) return std::nullopt;
  return out;
}
