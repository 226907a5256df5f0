// HEIC and HEIF through libheif, which applies the file's own rotation and
// mirroring (irot, imir) and maps 10 and 12 bits to 8.
#include <libheif/heif.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/pictures/picture.h"
#include "tools/common/photos/decoders.h"
#include "tools/common/photos/photos.h"

namespace photos::detail {

namespace {

using pictures::PictureError;

// Any code other than heif_error_Ok becomes a PictureError whose text is "libheif: " plus the
// library's message, flattened to one line by OneLine.
void Check(const heif_error& error) {
  if (error.code != heif_error_Ok) throw PictureError(OneLine(std::string("libheif: ") + error.message));
}

// Reads n bytes with the most significant byte first. For example, 00 00 01 00 with n = 4 gives
// 256. Callers pass 4 for a box size and 8 for a 64-bit one.
std::uint64_t BigEndian(const std::uint8_t* p, int n) {
  std::uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

// The boxes inside [from, to): calls found(type, body, bodyEnd) for each and
// stops early when it returns true. A box that overruns its parent ends the
// walk.
template <class Found>
bool EachBox(Bytes bytes, std::size_t from, std::size_t to, Found found) {
  // Each box begins with at least a 4-byte size and a 4-byte type, so a tail shorter than 8 bytes
  // ends the walk. Because size never exceeds to - from, from never passes to and the unsigned
  // subtraction cannot wrap.
  while (to - from >= 8) {
    std::uint64_t size = BigEndian(&bytes[from], 4);
    const std::string type(reinterpret_cast<const char*>(&bytes[from + 4]), 4);
    std::size_t header = 8;
    // A size of 1 means a 64-bit size follows the type, making the header 16 bytes long.
    if (size == 1) {
      if (to - from < 16) return false;
      size = BigEndian(&bytes[from + 8], 8);
      header = 16;
    } else if (size == 0) {
      // A size of 0 means the box runs to the end of its parent.
      size = to - from;
    }
    // Requiring size >= header means every step advances by at least 8 bytes, so the loop ends. A
    // 64-bit size of 0 or 1 is refused here rather than looping.
    if (size < header || size > to - from) return false;
    // found is given the body range, which lies past the header.
    if (found(type, from + header, from + static_cast<std::size_t>(size))) return true;
    from += static_cast<std::size_t>(size);
  }
  return false;
}

// Whether the file's item properties rotate (irot, a non-zero angle) or
// mirror (imir) a picture: then its EXIF orientation describes the stored
// pixels before that turn and must not be applied again.
bool TurnsItself(Bytes bytes) {
  // The walk goes meta, then iprp, then ipco, then each property box. meta is a full box, so its 4
  // bytes of version and flags are skipped before its children.
  return EachBox(bytes, 0, bytes.size(), [&](const std::string& type, std::size_t at, std::size_t end) {
    if (type != "meta" || end - at < 4) return false;
    return EachBox(bytes, at + 4, end, [&](const std::string& t, std::size_t a, std::size_t e) {
      if (t != "iprp") return false;
      return EachBox(bytes, a, e, [&](const std::string& t2, std::size_t a2, std::size_t e2) {
        if (t2 != "ipco") return false;
        return EachBox(bytes, a2, e2, [&](const std::string& p, std::size_t pa, std::size_t pe) {
          // The low two bits of irot's first body byte are its angle in quarter turns. Angle 0
          // does not count as a turn. pe > pa makes sure that byte exists. Any imir counts.
          return p == "imir" || (p == "irot" && pe > pa && (bytes[pa] & 3) != 0);
        });
      });
    });
  });
}

// Only the first Exif block is read. A missing, empty or unreadable block yields 1, and so does
// one larger than 1 << 24 bytes (16 MiB).
int OrientationFromExif(heif_image_handle* handle) {
  heif_item_id id = 0;
  if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) < 1) return 1;
  const std::size_t size = heif_image_handle_get_metadata_size(handle, id);
  if (size == 0 || size > (1u << 24)) return 1;
  std::vector<std::uint8_t> exif(size);
  if (heif_image_handle_get_metadata(handle, id, exif.data()).code != heif_error_Ok) return 1;
  return ExifOrientation(exif);
}

}  // namespace

// Checks run in this order: the limit, the read, the declared size, the decode, and then the
// decoded size.
Decoded DecodeHeif(Bytes bytes) {
  const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(),
                                                                            heif_context_free);
  if (!context) throw PictureError("libheif: out of memory");
  heif_context_set_maximum_image_size_limit(context.get(), pictures::kMaxSide);
  // Because the read is without copy, libheif reads straight from bytes. The span therefore has to
  // stay valid until the context is freed at return.
  Check(heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr));
  heif_image_handle* rawHandle = nullptr;
  Check(heif_context_get_primary_image_handle(context.get(), &rawHandle));
  const std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(
      rawHandle, heif_image_handle_release);
  // The stored size, before any pixel is decoded.
  CheckDeclaredSize(heif_image_handle_get_ispe_width(handle.get()),
                    heif_image_handle_get_ispe_height(handle.get()));
  // Alpha decides whether libheif is asked for RGBA or RGB, and so whether each pixel is 4 or 3
  // bytes.
  const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;

  const std::unique_ptr<heif_decoding_options, decltype(&heif_decoding_options_free)> options(
      heif_decoding_options_alloc(), heif_decoding_options_free);
  // HDR content is converted to 8 bits so that the 8-bit check below passes for 10- and 12-bit
  // files.
  options->convert_hdr_to_8bit = 1;
  heif_image* rawImage = nullptr;
  Check(heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get()));
  const std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, heif_image_release);
  const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
  int stride = 0;
  const std::uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  if (plane == nullptr || w < 1 || h < 1 ||
      heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) != 8) {
    throw PictureError("libheif gave no 8-bit picture");
  }
  CheckDeclaredSize(w, h);
  Decoded d;
  d.Pixels = raster::Bitmap(w, h);
  const int step = alpha ? 4 : 3;
  for (int y = 0; y < h; ++y) {
    // stride is in bytes and may be wider than w × step. The ptrdiff_t cast keeps y × stride from
    // overflowing an int.
    const std::uint8_t* in = plane + static_cast<std::ptrdiff_t>(y) * stride;
    raster::Pixel* out = d.Pixels.Row(y);
    for (int x = 0; x < w; ++x, in += step) {
      const raster::Pixel a = alpha ? in[3] : 0xff;
      // The pixel is packed as A, R, G, B from the top byte down. For example, RGB (0x10, 0x20,
      // 0x30) without alpha becomes 0xff102030.
      out[x] = a << 24 | raster::Pixel{in[0]} << 16 | raster::Pixel{in[1]} << 8 | in[2];
    }
  }
  // When the file turns the picture itself, libheif has already applied that turn, so the EXIF
  // orientation is ignored.
  d.Orientation = TurnsItself(bytes) ? 1 : OrientationFromExif(handle.get());
  return d;
}

}  // namespace photos::detail
