// What every photo goes through after its library decoded it: turned
// upright once, scaled down to the players' budget, encoded as the package
// stores pictures.
#include "tools/common/photos/photos.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/pictures/imagefile.h"
#include "platform/pictures/precheck.h"
#include "platform/shell/utf8path.h"
#include "raster/orient.h"
#include "raster/shrink.h"
#include "tools/common/photos/decoders.h"

namespace photos {

using pictures::PictureError;

namespace detail {

// The || checks the sides first, so the product is computed only when both sides are within
// kMaxSide.
void CheckDeclaredSize(std::int64_t width, std::int64_t height) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  // A zero or negative side is refused, and the message carries the size, for example "0x480".
  if (width < 1 || height < 1) throw PictureError("the picture declares a size of " + size);
  if (width > pictures::kMaxSide || height > pictures::kMaxSide || width * height > kDecodeBudget) {
    throw PictureError("the picture declares " + size + " pixels, more than the " +
                       std::to_string(kDecodeBudget) + " (and " + std::to_string(pictures::kMaxSide) +
                       " on a side) a photo may have");
  }
}

// Trailing whitespace is stripped first, so a final line break disappears instead of becoming ";
// ". This also means the last character is never \r or \n, so find_first_not_of always finds one.
std::string OneLine(std::string message) {
  while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back()))) message.pop_back();
  // Each run of \r and \n becomes a single "; ". For example, "a\r\nb\n" gives "a; b".
  for (std::size_t at = 0; (at = message.find_first_of("\r\n", at)) != std::string::npos;) {
    const std::size_t end = message.find_first_not_of("\r\n", at);
    message.replace(at, end - at, "; ");
  }
  return message;
}

int ExifOrientation(Bytes exif) {
  // Eight bytes is the smallest block that can hold a TIFF header. This also keeps exif.size() - 4
  // below from wrapping.
  if (exif.size() < 8) return 1;
  std::size_t at = 0;
  auto tiffHeaderAt = [&](std::size_t i) {
    return i + 4 <= exif.size() &&
           ((std::memcmp(&exif[i], "II*\0", 4) == 0 || std::memcmp(&exif[i], "MM\0*", 4) == 0));
  };
  if (std::memcmp(exif.data(), "Exif\0\0", 6) == 0) {
    at = 6;
  } else if (!tiffHeaderAt(0)) {
    // HEIF's Exif item: the offset of the TIFF header after these four bytes.
    const std::uint64_t offset = std::uint64_t{exif[0]} << 24 | exif[1] << 16 | exif[2] << 8 | exif[3];
    // The offset counts from the byte after the four offset bytes. For example, offset 6 puts the
    // header at byte 10.
    if (offset > exif.size() - 4) return 1;
    at = 4 + static_cast<std::size_t>(offset);
    // Some writers leave "Exif\0\0" in front of the header the offset names.
    if (!tiffHeaderAt(at) && at + 6 <= exif.size() && std::memcmp(&exif[at], "Exif\0\0", 6) == 0) at += 6;
  }
  // Every layout must end at an "II*\0" or "MM\0*" header. Otherwise the block counts as having no
  // orientation.
  if (!tiffHeaderAt(at)) return 1;
  // The header is re-prefixed with "Exif\0\0" so that pictures::ExifOrientationOf always receives
  // the JPEG layout, whichever of the three layouts the block came in.
  std::vector<unsigned char> segment = {'E', 'x', 'i', 'f', 0, 0};
  segment.insert(segment.end(), exif.begin() + static_cast<std::ptrdiff_t>(at), exif.end());
  const int orientation = pictures::ExifOrientationOf(segment.data(), segment.size());
  // A 0 from that call is read as no orientation, which is 1.
  return orientation == 0 ? 1 : orientation;
}

int OrientationOfRotation(int quarterTurnsAntiClockwise) {
  static constexpr int kTurns[4] = {1, 8, 3, 6};
  // & 3 reduces any count to 0 to 3, including negative counts: -1 & 3 is 3, giving 6. One
  // anti-clockwise quarter turn gives 8, and a half turn gives 3.
  return kTurns[quarterTurnsAntiClockwise & 3];
}

}  // namespace detail

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char keeps std::tolower defined for bytes of 0x80 and above.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The size that keeps the proportions and fits the players' pixel budget.
raster::Point FitBudget(int width, int height) {
  // 64-bit arithmetic keeps the product of two int sides from overflowing.
  const std::int64_t pixels = std::int64_t{width} * height;
  if (pixels <= pictures::kPixelBudget) return {width, height};
  // A square root scales both sides by the same factor. If the budget is a quarter of the pixels,
  // the scale is 0.5, so 4000x3000 becomes 2000x1500.
  double scale = std::sqrt(static_cast<double>(pictures::kPixelBudget) / static_cast<double>(pixels));
  for (;;) {
    // Truncation only makes the sides smaller, so the first guess usually fits. The loop trims the
    // scale by 0.01% until it does. std::max keeps a thin picture at least one pixel across.
    const int w = std::max(1, static_cast<int>(width * scale));
    const int h = std::max(1, static_cast<int>(height * scale));
    if (std::int64_t{w} * h <= pictures::kPixelBudget) return {w, h};
    scale *= 0.9999;
  }
}

// Shrink averages the colours and makes the result opaque; the alpha is
// shrunk on its own the same way and put back.
raster::Bitmap ShrinkKeepingAlpha(const raster::Bitmap& bmp, int width, int height) {
  raster::Bitmap colours = raster::Shrink(bmp, width, height);
  raster::Bitmap alpha(bmp.Width(), bmp.Height());
  for (int y = 0; y < bmp.Height(); ++y) {
    for (int x = 0; x < bmp.Width(); ++x) {
      const raster::Pixel a = bmp.At(x, y) >> 24;
      // Each alpha value is stored as an opaque grey in all three colour channels, so Shrink
      // averages alpha exactly as it averages colour.
      alpha.Set(x, y, 0xff000000u | a << 16 | a << 8 | a);
    }
  }
  const raster::Bitmap small = raster::Shrink(alpha, width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The shrunk alpha is read from the low (blue) byte of the grey and put back as the top
      // byte.
      colours.Set(x, y, (colours.At(x, y) & 0x00ffffffu) | (small.At(x, y) & 0xffu) << 24);
    }
  }
  return colours;
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(shell::Utf8Path(path), std::ios::binary);
  // errno is read straight after the failed open or read, before anything else can change it.
  if (!in) throw PictureError("cannot open " + path + ": " + std::strerror(errno));
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw PictureError("cannot read " + path + ": " + std::strerror(errno));
  return bytes;
}

}  // namespace

PhotoFormat PhotoFormatOf(std::string_view ext) {
  // Only one leading dot is removed, so "..heic" gives None.
  if (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
  const std::string e = Lower(ext);
  if (e == "heic" || e == "heif") return PhotoFormat::Heif;
  if (e == "webp") return PhotoFormat::Webp;
  if (e == "avif") return PhotoFormat::Avif;
  if (e == "tif" || e == "tiff") return PhotoFormat::Tiff;
  return PhotoFormat::None;
}

Photo DecodePhoto(std::span<const std::uint8_t> bytes, PhotoFormat format) {
  detail::Decoded d;
  switch (format) {
    case PhotoFormat::Heif: d = detail::DecodeHeif(bytes); break;
    case PhotoFormat::Webp: d = detail::DecodeWebp(bytes); break;
    case PhotoFormat::Avif: d = detail::DecodeAvif(bytes); break;
    case PhotoFormat::Tiff: d = detail::DecodeTiff(bytes); break;
    case PhotoFormat::None: throw PictureError("not a photo format");
  }
  Photo photo;
  // This is the only place the orientation is applied. The decoders return 1 when the library has
  // already turned the picture.
  photo.Pixels = raster::Oriented(std::move(d.Pixels), d.Orientation);
  const auto pixels = photo.Pixels.Pixels();
  // One pixel with alpha below 0xff is enough. This flag decides whether Convert writes a PNG or a
  // JPEG.
  photo.Transparent =
      std::any_of(pixels.begin(), pixels.end(), [](raster::Pixel p) { return (p >> 24) != 0xff; });
  return photo;
}

Photo LoadPhoto(const std::string& path) {
  // A None format still reads the file, and DecodePhoto then throws "not a photo format".
  const PhotoFormat format = PhotoFormatOf(shell::Utf8Name(shell::Utf8Path(path).extension()));
  const std::vector<std::uint8_t> bytes = ReadFile(path);
  return DecodePhoto(bytes, format);
}

Converted Convert(const Photo& photo) {
  Converted c;
  // The upright size is kept so that Scaled() and ConversionLine can report the change.
  c.PhotoWidth = photo.Pixels.Width();
  c.PhotoHeight = photo.Pixels.Height();
  const raster::Point fit = FitBudget(c.PhotoWidth, c.PhotoHeight);
  c.Width = fit.x;
  c.Height = fit.y;
  if (photo.Transparent) {
    c.Extension = ".png";
    // Shrink makes its result opaque, so a transparent picture goes through ShrinkKeepingAlpha
    // instead.
    c.Bytes = pictures::EncodePngWithAlpha(c.Scaled() ? ShrinkKeepingAlpha(photo.Pixels, fit.x, fit.y)
                                                      : photo.Pixels);
  } else {
    c.Extension = ".jpg";
    c.Bytes =
        pictures::EncodeJpeg(c.Scaled() ? raster::Shrink(photo.Pixels, fit.x, fit.y) : photo.Pixels, 92);
  }
  return c;
}

Converted ConvertPhoto(const std::string& path) { return Convert(LoadPhoto(path)); }

std::string ConversionLine(const std::string& path, const Converted& converted) {
  // Only the file name is used, with the stem kept and the new extension added. For example:
  // "a.heic → a.jpg, 2000x1500".
  const std::filesystem::path name = shell::Utf8Path(path).filename();
  const std::string stem = shell::Utf8Name(name.stem());
  std::string line = shell::Utf8Name(name) + " \u2192 " + stem + converted.Extension + ", " +
                     std::to_string(converted.Width) + "x" + std::to_string(converted.Height);
  if (converted.Scaled()) {
    line += ", scaled down from " + std::to_string(converted.PhotoWidth) + "x" +
            std::to_string(converted.PhotoHeight) + " to the players' limit of " +
            std::to_string(pictures::kPixelBudget) + " pixels";
  }
  return line;
}

}  // namespace photos
