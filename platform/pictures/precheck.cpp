#include "platform/pictures/precheck.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "platform/shell/utf8path.h"

namespace pictures {

namespace {

// Reads a picture's bytes one at a time; past the end every byte is 0 and
// AtEnd() tells.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  int Byte() {
    if (offset_ >= Size()) {
      end_ = true;
      return 0;
    }
    return bytes_[static_cast<std::size_t>(offset_++)];
  }
  unsigned U16() {
    const unsigned lo = static_cast<unsigned>(Byte());
    return lo | static_cast<unsigned>(Byte()) << 8;
  }
  unsigned U16BE() {
    const unsigned hi = static_cast<unsigned>(Byte());
    return hi << 8 | static_cast<unsigned>(Byte());
  }
  std::uint32_t U32() {
    const std::uint32_t lo = U16();
    return lo | static_cast<std::uint32_t>(U16()) << 16;
  }
  void Skip(std::int64_t n) {
    if (n <= 0) return;
    if (n > Size() - offset_) {
      offset_ = Size();
      end_ = true;
      return;
    }
    offset_ += n;
  }
  bool Seek(std::int64_t at) {
    if (at < 0 || at > Size()) return false;
    offset_ = at;
    end_ = false;
    return true;
  }
  std::int64_t Size() const { return static_cast<std::int64_t>(bytes_.size()); }
  bool AtEnd() const { return end_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::int64_t offset_ = 0;
  bool end_ = false;
};

[[noreturn]] void EndsAtRow(const char* format, std::int64_t row, std::int64_t rows) {
  throw PictureError(std::string("the ") + format + " data ends at row " + std::to_string(row) + " of " +
                     std::to_string(rows));
}

// The longest code an LZW stream may use, and so the size of its table.
constexpr int kLzwCodes = 4096;
// Up to this many pixels a first GIF frame may leave part of its screen
// empty, and an RLE bitmap may end or jump over rows with its codes (a few
// unusual files do); beyond it every row must come from the data, so that a
// few bytes cannot make us allocate a large picture.
constexpr std::int64_t kSmallScreen = 2048LL * 2048;

// How many pixels a GIF image's LZW data gives, walking the codes without
// producing a pixel; stops once `wanted` is reached.
std::int64_t CountLzwPixels(ByteReader& in, int minCodeSize, std::int64_t wanted) {
  if (minCodeSize < 2 || minCodeSize > 11) return 0;
  std::vector<std::uint32_t> length(kLzwCodes, 1);
  const int clear = 1 << minCodeSize, stop = clear + 1;
  int codeSize = minCodeSize + 1, next = clear + 2, prev = -1;
  std::uint32_t bits = 0;
  int bitCount = 0, blockLeft = 0;
  std::int64_t pixels = 0;
  bool dataEnded = false;
  while (pixels < wanted) {
    while (bitCount < codeSize && !dataEnded) {
      if (blockLeft == 0) {
        blockLeft = in.Byte();
        if (blockLeft == 0 || in.AtEnd()) {
          dataEnded = true;
          break;
        }
      }
      bits |= static_cast<std::uint32_t>(in.Byte()) << bitCount;
      bitCount += 8;
      --blockLeft;
      if (in.AtEnd()) dataEnded = true;
    }
    if (bitCount < codeSize) break;
    const int code = static_cast<int>(bits & ((1u << codeSize) - 1));
    bits >>= codeSize;
    bitCount -= codeSize;
    if (code == clear) {
      codeSize = minCodeSize + 1;
      next = clear + 2;
      prev = -1;
      continue;
    }
    if (code == stop) break;
    if (prev < 0) {
      if (code >= clear) break;
      pixels += 1;
      prev = code;
      continue;
    }
    std::uint32_t n = 0;
    if (code < next) {
      n = length[static_cast<std::size_t>(code)];
    } else if (code == next) {
      n = length[static_cast<std::size_t>(prev)] + 1;
    } else {
      break;  // a code the table does not hold yet: the data is damaged here
    }
    pixels += n;
    if (next < kLzwCodes) {
      length[static_cast<std::size_t>(next)] = length[static_cast<std::size_t>(prev)] + 1;
      ++next;
      if (next == (1 << codeSize) && codeSize < 12) ++codeSize;
    }
    prev = code;
  }
  return pixels;
}

// Walks a JPEG's segments up to its picture data: for each marker that has
// a length, segment(marker, length) finds the reader just past the length
// and returns whether to go on, having read or skipped the rest. Anything
// that is not a JPEG or loses its way ends the walk quietly; the decoder
// reports it.
template <typename Segment>
void WalkJpegSegments(ByteReader& in, Segment segment) {
  if (in.Byte() != 0xff || in.Byte() != 0xd8) return;
  while (!in.AtEnd()) {
    if (in.Byte() != 0xff) return;
    int marker = in.Byte();
    while (marker == 0xff && !in.AtEnd()) marker = in.Byte();  // fill bytes
    // Markers without a length.
    if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;
    if (marker == 0xd9 || marker == 0xda) return;  // no frame header before the data
    if (!segment(marker, in.U16BE())) return;
  }
}

}  // namespace

std::vector<std::uint8_t> ReadPictureFile(const std::string& path, std::size_t maxBytes) {
  std::ifstream in(shell::Utf8Path(path), std::ios::binary | std::ios::ate);
  if (!in) throw PictureError("cannot open " + path);
  const std::streamoff size = in.tellg();
  if (size < 0) throw PictureError("cannot read " + path);
  if (static_cast<std::uint64_t>(size) > maxBytes) {
    throw PictureError("the picture file is larger than " + std::to_string(maxBytes >> 20) + " MiB");
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    throw PictureError("cannot read " + path);
  }
  return bytes;
}

void CheckBudget(std::int64_t w, std::int64_t h) {
  if (w > kMaxSide || h > kMaxSide || w * h > kPixelBudget) {
    throw PictureError(std::to_string(w) + "x" + std::to_string(h) +
                       " pixels is larger than the picture budget");
  }
}

PictureFormat SniffFormat(std::span<const std::uint8_t> bytes) {
  std::array<unsigned char, 8> head{};
  {
    ByteReader in(bytes);
    for (unsigned char& c : head) c = static_cast<unsigned char>(in.Byte());
  }
  auto starts = [&](const char* mark, std::size_t n) { return std::memcmp(head.data(), mark, n) == 0; };
  if (starts("\x89PNG\r\n\x1a\n", 8)) return PictureFormat::Png;
  if (starts("\xff\xd8\xff", 3)) return PictureFormat::Jpeg;
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return PictureFormat::Gif;
  if (starts("BM", 2)) return PictureFormat::Bmp;
  if (starts("\0\0\1\0", 4)) return PictureFormat::Ico;
  if (starts("\xd7\xcd\xc6\x9a", 4)) return PictureFormat::Wmf;
  if (starts("\1\0\0\0", 4)) return PictureFormat::Emf;
  return PictureFormat::Unknown;
}

const char* FormatName(PictureFormat format) {
  switch (format) {
    case PictureFormat::Bmp: return "BMP";
    case PictureFormat::Ico: return "ICO";
    case PictureFormat::Gif: return "GIF";
    case PictureFormat::Jpeg: return "JPEG";
    case PictureFormat::Png: return "PNG";
    case PictureFormat::Wmf: return "WMF";
    case PictureFormat::Emf: return "EMF";
    case PictureFormat::Unknown: break;
  }
  return "unknown";
}

void CheckLooksLike(std::span<const std::uint8_t> bytes, PictureFormat expected) {
  const PictureFormat found = SniffFormat(bytes);
  if (found == expected) return;
  std::string name = FormatName(expected);
  for (char& c : name) c = static_cast<char>(c - 'A' + 'a');
  if (found == PictureFormat::Unknown) {
    throw PictureError(std::string("not a ") + FormatName(expected) +
                       " file: it starts with none of the marks of " + "a picture");
  }
  throw PictureError(std::string("a ") + FormatName(found) + " file named ." + name);
}

void PrecheckJpeg(std::span<const std::uint8_t> bytes) {
  ByteReader in(bytes);
  WalkJpegSegments(in, [&in](int marker, unsigned length) {
    // SOF0 to SOF15 but DHT, JPG and DAC: precision, height, width.
    if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc) {
      in.Byte();
      const std::int64_t h = in.U16BE(), w = in.U16BE();
      if (!in.AtEnd()) CheckBudget(w, h);
      return false;
    }
    if (length < 2) return false;
    in.Skip(static_cast<std::int64_t>(length) - 2);
    return true;
  });
}

int ExifOrientationOf(const unsigned char* segment, std::size_t size) {
  if (size < 6 + 8 || std::memcmp(segment, "Exif\0\0", 6) != 0) return 0;
  const unsigned char* tiff = segment + 6;
  size -= 6;
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 0;
  auto u16 = [&](std::size_t at) -> unsigned {
    return little ? tiff[at] | tiff[at + 1] << 8 : tiff[at] << 8 | tiff[at + 1];
  };
  auto u32 = [&](std::size_t at) -> std::size_t {
    return little ? u16(at) | static_cast<std::size_t>(u16(at + 2)) << 16
                  : static_cast<std::size_t>(u16(at)) << 16 | u16(at + 2);
  };
  if (u16(2) != 42) return 0;
  const std::size_t ifdAt = u32(4);
  if (ifdAt > size || size - ifdAt < 2) return 0;
  const unsigned count = u16(ifdAt);
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t entry = ifdAt + 2 + 12 * static_cast<std::size_t>(i);
    if (entry + 12 > size) break;
    // Tag 0x0112, one SHORT.
    if (u16(entry) == 0x0112 && u16(entry + 2) == 3) {
      const unsigned value = u16(entry + 8);
      return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
  }
  return 0;
}

int JpegExifOrientation(std::span<const std::uint8_t> bytes) {
  ByteReader in(bytes);
  int orientation = 1;
  WalkJpegSegments(in, [&](int marker, unsigned length) {
    if (length < 2 || in.AtEnd()) return false;
    if (marker != 0xe1) {
      in.Skip(static_cast<std::int64_t>(length) - 2);
      return true;
    }
    std::vector<unsigned char> segment(length - 2);
    for (unsigned char& b : segment) b = static_cast<unsigned char>(in.Byte());
    if (in.AtEnd()) return false;
    if (const int found = ExifOrientationOf(segment.data(), segment.size()); found != 0) {
      orientation = found;
      return false;
    }
    return true;
  });
  return orientation;
}

void PrecheckGif(std::span<const std::uint8_t> bytes) {
  ByteReader in(bytes);
  in.Skip(6);
  const std::int64_t screenW = in.U16(), screenH = in.U16();
  const int flags = in.Byte();
  in.Skip(2);
  CheckBudget(screenW, screenH);
  if (flags & 0x80) in.Skip(3LL << ((flags & 7) + 1));
  while (!in.AtEnd()) {
    const int block = in.Byte();
    if (in.AtEnd() || block == 0x3b) break;
    if (block == 0x21) {  // an extension: a label and sub-blocks
      in.Byte();
      for (int n = in.Byte(); n != 0 && !in.AtEnd(); n = in.Byte()) in.Skip(n);
      continue;
    }
    if (block != 0x2c) break;
    const std::int64_t left = in.U16(), top = in.U16(), w = in.U16(), h = in.U16();
    const int imageFlags = in.Byte();
    CheckBudget(w, h);
    const bool coversScreen = left == 0 && top == 0 && w >= screenW && h >= screenH;
    if (!coversScreen && screenW * screenH > kSmallScreen) {
      throw PictureError("the GIF's first image (" + std::to_string(w) + "x" + std::to_string(h) +
                         ") leaves most of its " + std::to_string(screenW) + "x" + std::to_string(screenH) +
                         " screen empty");
    }
    if (imageFlags & 0x80) in.Skip(3LL << ((imageFlags & 7) + 1));
    const int minCodeSize = in.Byte();
    const std::int64_t pixels = in.AtEnd() ? 0 : CountLzwPixels(in, minCodeSize, w * h);
    if (w > 0 && pixels < w * h) EndsAtRow("GIF", pixels / w, h);
    return;
  }
  throw PictureError("the GIF file holds no image");
}

void PrecheckBmp(std::span<const std::uint8_t> bytes) {
  ByteReader in(bytes);
  if (in.Byte() != 'B' || in.Byte() != 'M') return;  // Qt says what is wrong
  in.Skip(8);
  const std::int64_t dataOffset = in.U32();
  const std::uint32_t headerSize = in.U32();
  std::int64_t w = 0, h = 0;
  std::uint32_t bpp = 0, compression = 0, colours = 0;
  if (headerSize == 12) {
    w = in.U16();
    h = in.U16();
    in.Skip(2);
    bpp = in.U16();
  } else if (headerSize >= 40) {
    w = static_cast<std::int32_t>(in.U32());
    h = static_cast<std::int32_t>(in.U32());
    in.Skip(2);
    bpp = in.U16();
    compression = in.U32();
    in.Skip(12);
    colours = in.U32();
  } else {
    return;
  }
  if (in.AtEnd()) return;
  h = h < 0 ? -h : h;
  if (w < 1 || h < 1) return;
  CheckBudget(w, h);

  enum : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3 };
  if (compression == kRgb || compression == kBitfields) {
    const std::int64_t paletteEntries = bpp <= 8 ? (colours != 0 ? colours : (1LL << bpp)) : 0;
    const std::int64_t masks = headerSize == 40 && compression == kBitfields ? 12 : 0;
    const std::int64_t dataStart =
        std::max<std::int64_t>(dataOffset, 14 + static_cast<std::int64_t>(headerSize) + masks +
                                               paletteEntries * (headerSize == 12 ? 3 : 4));
    const std::int64_t stride = (w * bpp + 31) / 32 * 4;
    const std::int64_t rows = stride > 0 ? (in.Size() - dataStart) / stride : h;
    if (rows < h) EndsAtRow("BMP", std::max<std::int64_t>(rows, 0), h);
    return;
  }
  if (compression != kRle8 && compression != kRle4) return;
  // Data that runs out before the last row is incomplete; codes that end
  // the bitmap or jump over rows are taken at their word in small pictures.
  if (!in.Seek(dataOffset)) EndsAtRow("RLE BMP", 0, h);
  const bool small = w * h <= kSmallScreen;
  std::int64_t row = 0;
  while (row < h) {
    const int count = in.Byte();
    const int code = in.Byte();
    if (in.AtEnd()) EndsAtRow("RLE BMP", row, h);
    if (count > 0) continue;  // a run of pixels
    if (code == 0) {
      ++row;  // end of line
    } else if (code == 1) {
      if (row < h - 1 && !small) EndsAtRow("RLE BMP", row + 1, h);  // end of the bitmap
      return;
    } else if (code == 2) {
      in.Byte();
      const int down = in.Byte();
      if (down > 0 && !small) EndsAtRow("RLE BMP", row + 1, h);
      row += down;
    } else {
      const std::int64_t bytes = compression == kRle8 ? code : (code + 1) / 2;
      in.Skip(bytes + (bytes & 1));
    }
  }
}

namespace {

// The chunks of a PNG that starts (after its signature) at `at` and may run
// to `end`. libpng reports damage on stderr before Qt hears of it; a chunk
// whose checksum is wrong is refused here instead.
void CheckPngChunks(ByteReader& in, std::int64_t at, std::int64_t end) {
  std::array<std::uint32_t, 256> crcTable{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
    crcTable[n] = c;
  }
  if (!in.Seek(at)) throw PictureError("the PNG data ends before its last row (the file is cut short)");
  auto be32 = [&] {
    std::int64_t v = 0;
    for (int k = 0; k < 4; ++k) v = v << 8 | in.Byte();
    return v;
  };
  bool header = false;
  for (;;) {
    const std::int64_t length = be32();
    const std::int64_t type = be32();
    if (in.AtEnd() || at + 12 + length > end) {
      throw PictureError("the PNG data ends before its last row (the file is cut short)");
    }
    std::uint32_t crc = 0xffffffffu;
    for (int shift : {24, 16, 8, 0}) crc = crcTable[(crc ^ (type >> shift)) & 0xff] ^ (crc >> 8);
    std::array<int, 8> size{};
    for (std::int64_t i = 0; i < length; ++i) {
      const int c = in.Byte();
      if (i < 8) size[static_cast<std::size_t>(i)] = c;
      crc = crcTable[(crc ^ static_cast<std::uint32_t>(c)) & 0xff] ^ (crc >> 8);
    }
    if (static_cast<std::uint32_t>(be32()) != ~crc) {
      throw PictureError("the PNG file is damaged (a checksum is wrong)");
    }
    if (type == 0x49484452) {  // IHDR
      auto side = [&](std::size_t from) {
        return static_cast<std::int64_t>(size[from]) << 24 | size[from + 1] << 16 | size[from + 2] << 8 |
               size[from + 3];
      };
      CheckBudget(side(0), side(4));
      header = true;
    } else if (type == 0x49454e44) {  // IEND
      return;
    } else if (!header) {
      throw PictureError("the PNG file does not begin with its header");
    }
    at += 12 + length;
  }
}

}  // namespace

void PrecheckPng(std::span<const std::uint8_t> bytes) {
  ByteReader in(bytes);
  CheckPngChunks(in, 8, in.Size());
}

int BestIconImage(std::span<const std::uint8_t> bytes) {
  ByteReader in(bytes);
  in.Skip(4);
  const int count = static_cast<int>(in.U16());
  if (in.AtEnd() || count == 0) throw PictureError("the icon file holds no image");
  struct Entry {
    std::int64_t w, h;
    unsigned bits, colours;
    std::int64_t offset, bytes;
    bool png;
  };
  std::vector<Entry> entries;
  for (int i = 0; i < count; ++i) {
    Entry e{};
    e.w = in.Byte();
    e.h = in.Byte();
    e.colours = static_cast<unsigned>(in.Byte());
    in.Skip(3);
    e.bits = in.U16();
    e.bytes = in.U32();
    e.offset = in.U32();
    if (in.AtEnd()) throw PictureError("the icon file's directory is cut short");
    if (e.w == 0) e.w = 256;
    if (e.h == 0) e.h = 256;
    entries.push_back(e);
  }
  // A PNG image states its own size, which may exceed the directory's byte.
  // A DIB states its own depth, which many icons leave 0 in the directory.
  for (Entry& e : entries) {
    if (!in.Seek(e.offset)) continue;
    std::array<int, 8> mark{};
    for (int& c : mark) c = in.Byte();
    if (mark != std::array<int, 8>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}) {
      const unsigned headerSize = static_cast<unsigned>(mark[0] | mark[1] << 8);
      // The depth is at 14 in an info header, at 10 in an old core header.
      const std::int64_t depthAt = headerSize >= 40 ? 14 : headerSize == 12 ? 10 : -1;
      if (depthAt < 0 || !in.Seek(e.offset + depthAt)) continue;
      const unsigned bits = in.U16();
      if (!in.AtEnd() && bits >= 1 && bits <= 32) {
        e.bits = bits;
        e.colours = 0;  // from the depth, which the colour byte only repeats (or wraps at 256)
      }
      continue;
    }
    in.Skip(8);
    auto be32 = [&] {
      std::int64_t v = 0;
      for (int k = 0; k < 4; ++k) v = v << 8 | in.Byte();
      return v;
    };
    // Anything wider than a picture may be is refused below; held at that
    // bound, two sides still multiply without overflowing.
    e.w = std::min<std::int64_t>(be32(), kMaxSide + 1);
    e.h = std::min<std::int64_t>(be32(), kMaxSide + 1);
    e.bits = 32;
    e.png = true;
  }
  int best = 0;
  for (int i = 1; i < count; ++i) {
    const Entry& a = entries[static_cast<std::size_t>(i)];
    const Entry& b = entries[static_cast<std::size_t>(best)];
    const unsigned aColours = a.colours == 0 ? 1u << std::min(a.bits, 24u) : a.colours;
    const unsigned bColours = b.colours == 0 ? 1u << std::min(b.bits, 24u) : b.colours;
    if (a.w * a.h > b.w * b.h || (a.w * a.h == b.w * b.h && aColours > bColours)) best = i;
  }
  const Entry& chosen = entries[static_cast<std::size_t>(best)];
  CheckBudget(chosen.w, chosen.h);
  if (chosen.png) CheckPngChunks(in, chosen.offset + 8, std::min(chosen.offset + chosen.bytes, in.Size()));
  return best;
}

}  // namespace pictures
