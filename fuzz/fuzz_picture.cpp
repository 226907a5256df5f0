// Fuzz target for one picture decoder, chosen when it is built
// (FUZZ_PICTURE_FORMAT: "bmp", "ico", "gif", "jpg", "wmf" or "emf"). The
// input is the picture's bytes, decoded from memory as the slideshow decodes
// a package's pictures, once at full size and once with a small size hint
// (JPEG's scaled decoding); a metafile is also played by its own decoder
// without the size check in front of it. Any crash, sanitizer report, leak
// or hang is a finding; refusals are expected.
#include <cstdint>
#include <span>

#include "platform/pictures/picture.h"
#include "platform/pictures/qt/metafile.h"

#ifndef FUZZ_PICTURE_FORMAT
#error "FUZZ_PICTURE_FORMAT names the decoder"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const pictures::PictureFormat format = pictures::FormatOfExtension(FUZZ_PICTURE_FORMAT);
  const std::span<const std::uint8_t> bytes(data, size);
  try {
    if (format == pictures::PictureFormat::Wmf) pictures::DecodeWmf(bytes);
    if (format == pictures::PictureFormat::Emf) pictures::DecodeEmf(bytes);
  } catch (const pictures::PictureError&) {
  }
  if (format == pictures::PictureFormat::Wmf || format == pictures::PictureFormat::Emf) return 0;

  for (const pictures::SizeHint hint : {pictures::SizeHint{}, pictures::SizeHint{24, 16}}) {
    try {
      pictures::DecodePicture(bytes, format, hint);
    } catch (const pictures::PictureError&) {
    }
  }
  return 0;
}
