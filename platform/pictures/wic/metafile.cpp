// Metafiles on Windows: GDI plays them onto a DIB section of the picture's
// natural size, on white. The sizes come from the file, so they are checked
// against the picture budget before anything is allocated.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "platform/pictures/wic/wic.h"

namespace pictures {

namespace {

// 64u << 20 is 67,108,864 bytes, the 64 MiB that PlayMetafile's error names; larger input is
// refused before any parsing.
constexpr std::size_t kMaxMetafileBytes = 64u << 20;
// Sizes are converted to pixels at 96 per inch; for example, 2540 hundredths of a millimetre (one
// inch) become 96 pixels.
constexpr int kScreenDpi = 96;
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;
// The standard WMF data starts after this header, so PlayMetafile then hands SetWinMetaFileBits
// the bytes from offset 22.
constexpr std::size_t kPlaceableHeader = 22;
constexpr std::uint16_t kMetaSetWindowExt = 0x020C;

// Reads little-endian and checks no bounds, so every caller checks the span's size before reading.
std::uint16_t U16(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8));
}
std::uint32_t U32(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint32_t>(U16(d, at) | (static_cast<std::uint32_t>(U16(d, at + 2)) << 16));
}
std::int32_t I32(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::int32_t>(U32(d, at));
}
// Sign-extends through int16, because placeable bounds and window extents are signed 16-bit
// fields.
int I16(std::span<const std::uint8_t> d, std::size_t at) { return static_cast<std::int16_t>(U16(d, at)); }

// Runs before any DIB section is allocated, so a frame or extent that comes out zero or inverted
// is refused here, as is one over kMaxSide on a side or kPixelBudget in all. The product is taken
// in 64 bits.
void CheckSize(std::int64_t w, std::int64_t h) {
  if (w <= 0 || h <= 0) throw PictureError("the metafile has no size");
  if (w > kMaxSide || h > kMaxSide || w * h > kPixelBudget) {
    throw PictureError(std::to_string(w) + "x" + std::to_string(h) +
                       " pixels is larger than the picture budget");
  }
}

// Owns one metafile handle: a null handle from SetEnhMetaFileBits or SetWinMetaFileBits becomes
// PictureError, and copying is deleted so the handle is deleted once.
class EnhMetafile {
 public:
  explicit EnhMetafile(HENHMETAFILE h) : h_(h) {
    if (!h_) throw PictureError("the metafile is damaged");
  }
  ~EnhMetafile() { DeleteEnhMetaFile(h_); }
  EnhMetafile(const EnhMetafile&) = delete;
  EnhMetafile& operator=(const EnhMetafile&) = delete;
  HENHMETAFILE get() const { return h_; }

 private:
  HENHMETAFILE h_;
};

// The window extent a WMF without the placeable header sets, in pixels.
void WindowExtent(std::span<const std::uint8_t> d, std::size_t start, int& w, int& h) {
  // The 18-byte WMF header holds its own size in 16-bit words at offset 2, so a value of 9 puts
  // the first record 18 bytes in.
  if (d.size() < start + 18) throw PictureError("the metafile is cut short");
  std::size_t at = start + static_cast<std::size_t>(U16(d, start + 2)) * 2;  // past the header
  while (at + 6 <= d.size()) {
    const std::uint32_t words = U32(d, at);
    // Each record starts with its length in 16-bit words; a length under 3, or one running past
    // the end, ends the walk, which then throws.
    if (words < 3 || words > (d.size() - at) / 2) break;
    if (U16(d, at + 4) == kMetaSetWindowExt && words >= 5) {
      // The record stores height before width, and words >= 5 guarantees that both lie inside it;
      // signs are dropped.
      h = std::abs(I16(d, at + 6));
      w = std::abs(I16(d, at + 8));
      return;
    }
    at += static_cast<std::size_t>(words) * 2;
  }
  throw PictureError("the metafile sets no window extent");
}

raster::Bitmap Play(HENHMETAFILE emf, int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down, like our rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HDC dc = CreateCompatibleDC(nullptr);
  const HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dc || !dib) {
    if (dc) DeleteDC(dc);
    throw PictureError("no memory for the metafile's picture");
  }
  const HGDIOBJ old = SelectObject(dc, dib);
  // Filling every byte with 0xff makes the page white before playback, so whatever the metafile
  // leaves undrawn stays white.
  std::memset(bits, 0xff, static_cast<std::size_t>(width) * height * 4);
  const RECT frame{0, 0, width, height};
  PlayEnhMetaFile(dc, emf, &frame);
  // Flushes GDI's batched drawing before the pixels are read straight from memory.
  GdiFlush();
  raster::Bitmap bmp(width, height);
  const auto* src = static_cast<const std::uint32_t*>(bits);
  for (int y = 0; y < height; ++y) {
    raster::Pixel* row = bmp.Row(y);
    for (int x = 0; x < width; ++x)
      row[x] = 0xff000000u | (src[static_cast<std::size_t>(y) * width + x] & 0xffffff);
  }
  // The DIB is deselected before it is deleted, because GDI will not delete a bitmap selected into
  // a DC.
  SelectObject(dc, old);
  DeleteObject(dib);
  DeleteDC(dc);
  return bmp;
}

}  // namespace

raster::Bitmap PlayMetafile(std::span<const std::uint8_t> data, PictureFormat format) {
  if (data.size() > kMaxMetafileBytes) throw PictureError("the metafile is larger than 64 MiB");
  if (format == PictureFormat::Emf) {
    // ENHMETAHEADER: the frame in hundredths of a millimetre at 24..39,
    // the signature " EMF" at 40.
    if (data.size() < 88 || U32(data, 0) != 1 || U32(data, 40) != 0x464D4520u) {
      throw PictureError("not an EMF metafile");
    }
    // Converts the frame from hundredths of a millimetre to pixels: a frame from 0 to 25400 (ten
    // inches) gives 25400 * 96 / 2540 = 960 pixels.
    const std::int64_t w = (std::int64_t{I32(data, 32)} - I32(data, 24)) * kScreenDpi / 2540;
    const std::int64_t h = (std::int64_t{I32(data, 36)} - I32(data, 28)) * kScreenDpi / 2540;
    CheckSize(w, h);
    const EnhMetafile emf(SetEnhMetaFileBits(static_cast<UINT>(data.size()), data.data()));
    return Play(emf.get(), static_cast<int>(w), static_cast<int>(h));
  }
  int w = 0, h = 0;
  std::size_t start = 0;
  if (data.size() >= kPlaceableHeader && U32(data, 0) == kPlaceableKey) {
    // This is the units per inch, so a zero here would divide by zero in the next lines.
    const int inch = U16(data, 14);
    if (inch == 0) throw PictureError("the metafile has no unit");
    // With the bounds at offset 6 and units per inch 1440, a right minus left of 1440 gives 96
    // pixels.
    w = (I16(data, 10) - I16(data, 6)) * kScreenDpi / inch;
    h = (I16(data, 12) - I16(data, 8)) * kScreenDpi / inch;
    w = std::abs(w);
    h = std::abs(h);
    start = kPlaceableHeader;
  } else {
    WindowExtent(data, 0, w, h);
  }
  CheckSize(w, h);
  if (data.size() <= start + 18) throw PictureError("the metafile is cut short");
  METAFILEPICT picture{};
  picture.mm = MM_ANISOTROPIC;
  // This reverses the pixel conversion for MM_ANISOTROPIC, so 96 pixels become 2540 hundredths of
  // a millimetre.
  picture.xExt = w * 2540 / kScreenDpi;
  picture.yExt = h * 2540 / kScreenDpi;
  const EnhMetafile emf(
      SetWinMetaFileBits(static_cast<UINT>(data.size() - start), data.data() + start, nullptr, &picture));
  return Play(emf.get(), w, h);
}

}  // namespace pictures
