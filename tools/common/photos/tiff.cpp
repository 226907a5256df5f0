// TIFF through libtiff's RGBA reader: any compression, photometric and bit
// depth it knows (16 bits a channel scaled to 8), the first picture of the
// file, turned by its Orientation tag (EXIF's values).
#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/pictures/picture.h"
#include "tools/common/photos/decoders.h"
#include "tools/common/photos/photos.h"

namespace photos::detail {

namespace {

using pictures::PictureError;

// The file image libtiff reads, and the first error it reported.
struct Source {
  Bytes bytes;
  toff_t at = 0;
  std::string error;
};

tmsize_t Read(thandle_t h, void* buffer, tmsize_t size) {
  auto* s = static_cast<Source*>(h);
  if (size < 0 || s->at >= s->bytes.size()) return 0;
  const auto n = static_cast<tmsize_t>(std::min<toff_t>(static_cast<toff_t>(size), s->bytes.size() - s->at));
  std::memcpy(buffer, s->bytes.data() + s->at, static_cast<std::size_t>(n));
  s->at += static_cast<toff_t>(n);
  return n;
}

tmsize_t Write(thandle_t, void*, tmsize_t) { return -1; }

toff_t Seek(thandle_t h, toff_t offset, int whence) {
  auto* s = static_cast<Source*>(h);
  toff_t base = 0;
  if (whence == SEEK_CUR) base = s->at;
  if (whence == SEEK_END) base = s->bytes.size();
  // Offsets are unsigned: a "negative" one wraps, and anything past the
  // end of the file reads as nothing.
  s->at = base + offset;
  return s->at;
}

int Close(thandle_t) { return 0; }
toff_t Size(thandle_t h) { return static_cast<Source*>(h)->bytes.size(); }

int OnError(TIFF*, void* user, const char* module, const char* format, va_list args) {
  auto* s = static_cast<Source*>(user);
  if (s->error.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    s->error = module != nullptr && *module != '\0' ? std::string(module) + ": " + text : text;
  }
  return 1;
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

[[noreturn]] void Fail(const Source& s, const std::string& fallback) {
  throw PictureError(OneLine("libtiff: " + (s.error.empty() ? fallback : s.error)));
}

}  // namespace

Decoded DecodeTiff(Bytes bytes) {
  Source source;
  source.bytes = bytes;
  const std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(TIFFOpenOptionsAlloc(),
                                                                                 TIFFOpenOptionsFree);
  if (!options) throw PictureError("libtiff: out of memory");
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnError, &source);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnWarning, &source);
  // No single buffer larger than the biggest picture we decode.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(kDecodeBudget * 4));
  // "m": no memory mapping; the reads come from our buffer.
  const std::unique_ptr<TIFF, decltype(&TIFFClose)> tif(
      TIFFClientOpenExt("picture", "rm", &source, Read, Write, Seek, Close, Size, nullptr, nullptr,
                        options.get()),
      TIFFClose);
  if (!tif) Fail(source, "not a TIFF file");
  std::uint32_t width = 0, height = 0;
  if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) ||
      !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height))
    Fail(source, "no picture size");
  CheckDeclaredSize(width, height);

  char message[1024] = "";
  if (!TIFFRGBAImageOK(tif.get(), message)) Fail(source, message);
  TIFFRGBAImage image;
  if (!TIFFRGBAImageBegin(&image, tif.get(), 0, message)) Fail(source, message);
  struct End {
    TIFFRGBAImage* image;
    ~End() { TIFFRGBAImageEnd(image); }
  } end{&image};
  // Rows as they are stored; the orientation is applied afterwards, all
  // eight of them alike.
  const int orientation = image.orientation >= 1 && image.orientation <= 8 ? image.orientation : 1;
  image.req_orientation = image.orientation;
  Decoded d;
  d.Pixels = raster::Bitmap(static_cast<int>(width), static_cast<int>(height));
  auto* raster = reinterpret_cast<std::uint32_t*>(d.Pixels.Pixels().data());
  if (!TIFFRGBAImageGet(&image, raster, width, height)) Fail(source, "the picture data cannot be read");
  // A damaged strip is reported as an error but may still return success.
  if (!source.error.empty()) Fail(source, "");
  // libtiff's pixels are A, B, G, R from the top byte down; the bitmap's A, R, G, B.
  for (raster::Pixel& p : d.Pixels.Pixels()) {
    p = (p & 0xff00ff00u) | (p & 0xffu) << 16 | (p >> 16 & 0xffu);
  }
  d.Orientation = orientation;
  return d;
}

}  // namespace photos::detail
