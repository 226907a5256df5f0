#include "platform/pictures/rlebmp.h"

#include <array>
#include <cstdint>
#include <span>

#include "platform/pictures/precheck.h"

namespace pictures {

namespace {

enum : std::uint32_t { kRle8 = 1, kRle4 = 2 };
constexpr std::size_t kFileHeader = 14;

}  // namespace

std::optional<raster::Bitmap> DecodeRunLengthBmp(std::span<const std::uint8_t> file) {
  const std::size_t size = file.size();
  auto byte = [&](std::size_t at) -> std::uint32_t { return at < size ? file[at] : 0; };
  auto u16 = [&](std::size_t at) { return byte(at) | byte(at + 1) << 8; };
  auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  if (size < kFileHeader + 40 || file[0] != 'B' || file[1] != 'M') return std::nullopt;
  const std::uint32_t headerSize = u32(kFileHeader);
  const std::uint32_t bits = u16(28), compression = u32(30);
  if (headerSize < 40 || !((compression == kRle8 && bits == 8) || (compression == kRle4 && bits == 4))) {
    return std::nullopt;
  }
  const std::int64_t width = static_cast<std::int32_t>(u32(18));
  std::int64_t height = static_cast<std::int32_t>(u32(22));
  const bool topDown = height < 0;
  height = topDown ? -height : height;
  if (width < 1 || height < 1) return std::nullopt;  // the system's decoder says what is wrong
  CheckBudget(width, height);

  // Indices beyond the colours the file gives draw black.
  std::array<raster::Pixel, 256> palette;
  palette.fill(0xff000000u);
  std::uint32_t colours = u32(46);
  if (colours == 0 || colours > (1u << bits)) colours = 1u << bits;
  const std::size_t paletteStart = kFileHeader + headerSize;
  for (std::uint32_t i = 0; i < colours && paletteStart + 4 * i + 3 < size; ++i) {
    const std::size_t at = paletteStart + 4 * i;
    palette[i] = 0xff000000u | byte(at + 2) << 16 | byte(at + 1) << 8 | byte(at);
  }

  raster::Bitmap bmp(static_cast<int>(width), static_cast<int>(height), palette[0]);
  std::int64_t x = 0, row = 0;  // row 0 is the bottom one unless the bitmap is top-down
  auto put = [&](std::uint32_t index) {
    if (x < width)
      bmp.Set(static_cast<int>(x), static_cast<int>(topDown ? row : height - 1 - row), palette[index]);
    ++x;
  };
  // Pixel i of a pair of 4-bit indices: the high one first.
  auto nibble = [&](std::uint32_t pair, std::int64_t i) { return i % 2 == 0 ? pair >> 4 : pair & 0x0f; };
  std::size_t at = u32(10);
  while (row < height && at + 1 < size) {
    const std::uint32_t count = file[at], code = file[at + 1];
    at += 2;
    if (count > 0) {  // a run of one index (8 bits) or of two alternating ones (4 bits)
      for (std::uint32_t i = 0; i < count && x < width; ++i) put(bits == 8 ? code : nibble(code, i));
    } else if (code == 0) {  // end of line
      x = 0;
      ++row;
    } else if (code == 1) {  // end of bitmap
      break;
    } else if (code == 2) {  // jump right and up
      x += byte(at);
      row += byte(at + 1);
      at += 2;
    } else {  // literal indices, padded to a 16-bit boundary
      const std::size_t bytes = bits == 8 ? code : (code + 1) / 2;
      for (std::uint32_t i = 0; i < code && x < width; ++i) {
        put(bits == 8 ? byte(at + i) : nibble(byte(at + i / 2), i));
      }
      at += bytes + (bytes & 1);
    }
  }
  return bmp;
}

}  // namespace pictures
