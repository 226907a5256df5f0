// Fuzz target for the glue around one photo library, chosen when it is
// built (FUZZ_PHOTO_FORMAT: "heif", "webp", "avif" or "tiff"). The input is
// the file image; it is decoded upright and, when small, converted as a
// saver stores it. Any crash, sanitizer report, leak or hang is a finding;
// refusals are expected.
#include <cstdint>
#include <span>

#include "tools/common/photos/photos.h"

#ifndef FUZZ_PHOTO_FORMAT
#error "FUZZ_PHOTO_FORMAT names the library"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const photos::PhotoFormat format = photos::PhotoFormatOf(FUZZ_PHOTO_FORMAT);
  try {
    const photos::Photo photo = photos::DecodePhoto(std::span<const std::uint8_t>(data, size), format);
    // Encoding is our encoders' business; a small picture still goes the
    // whole way through the conversion.
    if (std::int64_t{photo.Pixels.Width()} * photo.Pixels.Height() <= 64 * 64) photos::Convert(photo);
  } catch (const pictures::PictureError&) {
  }
  return 0;
}
