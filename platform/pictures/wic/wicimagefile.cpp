// Icons on Windows, written byte by byte: the imaging component has no icon
// encoder.
#include "platform/pictures/imagefile.h"

#include <cstdint>
#include <vector>

namespace pictures {

namespace {

using Bytes = std::vector<unsigned char>;

void Put16(Bytes& v, unsigned x) {
  v.push_back(static_cast<unsigned char>(x & 0xff));
  v.push_back(static_cast<unsigned char>((x >> 8) & 0xff));
}

void Put32(Bytes& v, std::uint32_t x) {
  Put16(v, x & 0xffff);
  Put16(v, x >> 16);
}

}  // namespace

// One 32-bit image with alpha and the AND mask older systems read; masked
// pixels are transparent in both.
std::vector<unsigned char> EncodeIco(const raster::Bitmap& bmp) {
  const int w = bmp.Width(), h = bmp.Height();
  const std::uint32_t maskRow = static_cast<std::uint32_t>((w + 31) / 32 * 4);
  const std::uint32_t image =
      40 + static_cast<std::uint32_t>(w * h * 4) + maskRow * static_cast<std::uint32_t>(h);
  Bytes v;
  Put16(v, 0), Put16(v, 1), Put16(v, 1);  // ICONDIR: one icon
  v.push_back(static_cast<unsigned char>(w == 256 ? 0 : w));
  v.push_back(static_cast<unsigned char>(h == 256 ? 0 : h));
  v.push_back(0), v.push_back(0);
  Put16(v, 1), Put16(v, 32), Put32(v, image), Put32(v, 6 + 16);
  Put32(v, 40), Put32(v, static_cast<std::uint32_t>(w)), Put32(v, static_cast<std::uint32_t>(2 * h));
  Put16(v, 1), Put16(v, 32);
  for (int i = 0; i < 6; ++i) Put32(v, i == 1 ? image - 40 : 0);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      Put32(v, bmp.Opaque(x, y) ? bmp.At(x, y) | 0xff000000u : bmp.At(x, y) & 0x00ffffffu);
    }
  }
  for (int y = h - 1; y >= 0; --y) {
    Bytes row(maskRow, 0);
    for (int x = 0; x < w; ++x) {
      if (!bmp.Opaque(x, y)) {
        row[static_cast<std::size_t>(x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
      }
    }
    v.insert(v.end(), row.begin(), row.end());
  }
  return v;
}

}  // namespace pictures
