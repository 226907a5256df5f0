// AVIF through libavif, which reads the file's own rotation and mirroring
// (irot, imir) for us to apply, and maps 10 and 12 bits to 8.
#include <avif/avif.h>

#include <memory>
#include <string>

#include "platform/pictures/picture.h"
#include "raster/orient.h"
#include "tools/common/photos/decoders.h"
#include "tools/common/photos/photos.h"

namespace photos::detail {

namespace {

using pictures::PictureError;

[[noreturn]] void Fail(const avifDecoder* decoder, avifResult result) {
  std::string message = std::string("libavif: ") + avifResultToString(result);
  if (decoder->diag.error[0] != '\0') message += std::string(" (") + decoder->diag.error + ")";
  throw PictureError(OneLine(message));
}

}  // namespace

Decoded DecodeAvif(Bytes bytes) {
  const std::unique_ptr<avifDecoder, decltype(&avifDecoderDestroy)> decoder(avifDecoderCreate(),
                                                                            avifDecoderDestroy);
  if (!decoder) throw PictureError("libavif: out of memory");
  decoder->imageSizeLimit = static_cast<std::uint32_t>(kDecodeBudget);
  decoder->imageDimensionLimit = pictures::kMaxSide;
  avifResult result = avifDecoderSetIOMemory(decoder.get(), bytes.data(), bytes.size());
  if (result != AVIF_RESULT_OK) Fail(decoder.get(), result);
  result = avifDecoderParse(decoder.get());
  if (result != AVIF_RESULT_OK) Fail(decoder.get(), result);
  // The size the header declares, before any pixel is decoded.
  CheckDeclaredSize(decoder->image->width, decoder->image->height);
  result = avifDecoderNextImage(decoder.get());
  if (result != AVIF_RESULT_OK) Fail(decoder.get(), result);
  const avifImage* image = decoder->image;
  CheckDeclaredSize(image->width, image->height);

  raster::Bitmap stored(static_cast<int>(image->width), static_cast<int>(image->height));
  avifRGBImage rgb;
  avifRGBImageSetDefaults(&rgb, image);
  // The bitmap's pixels are B, G, R, A in memory; without an alpha plane
  // libavif makes every pixel opaque.
  rgb.format = AVIF_RGB_FORMAT_BGRA;
  rgb.depth = 8;
  rgb.pixels = reinterpret_cast<std::uint8_t*>(stored.Pixels().data());
  rgb.rowBytes = image->width * 4;
  result = avifImageYUVToRGB(image, &rgb);
  if (result != AVIF_RESULT_OK) Fail(decoder.get(), result);

  Decoded d;
  const bool rotates = (image->transformFlags & AVIF_TRANSFORM_IROT) && (image->irot.angle & 3) != 0;
  const bool mirrors = (image->transformFlags & AVIF_TRANSFORM_IMIR) != 0;
  // Rotation first, then mirroring: the order HEIF files declare them in.
  d.Pixels = raster::Oriented(std::move(stored), rotates ? OrientationOfRotation(image->irot.angle) : 1);
  // Mode 0 exchanges top and bottom (EXIF 4), mode 1 left and right (EXIF 2).
  if (mirrors) d.Pixels = raster::Oriented(std::move(d.Pixels), image->imir.mode == 0 ? 4 : 2);
  if (!rotates && !mirrors && image->exif.size > 0) {
    d.Orientation = ExifOrientation(Bytes(image->exif.data, image->exif.size));
  }
  return d;
}

}  // namespace photos::detail
