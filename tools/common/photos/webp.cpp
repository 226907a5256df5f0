// WebP through libwebp: a still picture, its alpha kept; an EXIF chunk's
// orientation applied, as WebP has no rotation of its own.
#include <webp/decode.h>
#include <webp/demux.h>

#include <memory>
#include <string>

#include "platform/pictures/picture.h"
#include "tools/common/photos/decoders.h"

namespace photos::detail {

namespace {

using pictures::PictureError;

// libwebp's status codes become words for the error message. A code outside the known ones is
// given as "status N".
std::string StatusText(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OK: return "ok";
    case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
    case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR: return "bitstream error";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported feature";
    case VP8_STATUS_SUSPENDED: return "suspended";
    case VP8_STATUS_USER_ABORT: return "user abort";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "not enough data";
  }
  return "status " + std::to_string(static_cast<int>(status));
}

int OrientationFromExif(Bytes bytes) {
  const WebPData data = {bytes.data(), bytes.size()};
  const std::unique_ptr<WebPDemuxer, decltype(&WebPDemuxDelete)> demux(WebPDemux(&data), WebPDemuxDelete);
  // The flags are checked before looking for a chunk, so a file without the EXIF flag never gets
  // as far as the chunk lookup.
  if (!demux || !(WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS) & EXIF_FLAG)) return 1;
  WebPChunkIterator chunk;
  if (!WebPDemuxGetChunk(demux.get(), "EXIF", 1, &chunk)) return 1;
  // The chunk's bytes point into the file image. They are read before the iterator is released.
  const int orientation = ExifOrientation(Bytes(chunk.chunk.bytes, chunk.chunk.size));
  WebPDemuxReleaseChunkIterator(&chunk);
  return orientation;
}

}  // namespace

Decoded DecodeWebp(Bytes bytes) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) throw PictureError("libwebp: version mismatch");
  // Only the header is read here. The size and animation checks happen before any pixel is
  // decoded.
  const VP8StatusCode found = WebPGetFeatures(bytes.data(), bytes.size(), &config.input);
  if (found != VP8_STATUS_OK) throw PictureError("libwebp: " + StatusText(found));
  // An animated file is refused rather than keeping only its first frame.
  if (config.input.has_animation) throw PictureError("libwebp: an animation, not a still picture");
  CheckDeclaredSize(config.input.width, config.input.height);

  Decoded d;
  d.Pixels = raster::Bitmap(config.input.width, config.input.height);
  // The bitmap's pixels are B, G, R, A in memory: libwebp writes them in place.
  const auto pixels = d.Pixels.Pixels();
  // MODE_BGRA with external memory makes libwebp write straight into the bitmap, so no copy or
  // byte swap follows.
  config.output.colorspace = MODE_BGRA;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = reinterpret_cast<std::uint8_t*>(pixels.data());
  // The stride is the bitmap's row in bytes, and the size covers the whole bitmap.
  config.output.u.RGBA.stride = d.Pixels.Width() * 4;
  config.output.u.RGBA.size = pixels.size_bytes();
  const VP8StatusCode decoded = WebPDecode(bytes.data(), bytes.size(), &config);
  // The buffer is released before the status is checked, so an error still releases it.
  WebPFreeDecBuffer(&config.output);
  if (decoded != VP8_STATUS_OK) throw PictureError("libwebp: " + StatusText(decoded));
  d.Orientation = OrientationFromExif(bytes);
  return d;
}

}  // namespace photos::detail
