// The image files we write byte by byte ourselves, on every system (24-bit
// BMP, binary PPM, single-image GIF), and SaveImageFile, which writes them
// and the formats each system encodes with its own means.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "platform/pictures/imagefile.h"
#include "platform/pictures/picture.h"
#include "platform/shell/utf8path.h"

namespace pictures {

namespace {

// Writes the low 16 bits little-endian, as BMP and GIF headers store them; higher bits are
// dropped.
void Put16(std::vector<unsigned char>& v, unsigned x) {
  v.push_back(static_cast<unsigned char>(x & 0xff));
  v.push_back(static_cast<unsigned char>((x >> 8) & 0xff));
}
// Writes the low half first, so 0x00010203 comes out as the bytes 03 02 01 00.
void Put32(std::vector<unsigned char>& v, std::uint32_t x) {
  Put16(v, x & 0xffff);
  Put16(v, x >> 16);
}

}  // namespace

// Writes a 54-byte header (a 14-byte file header and a 40-byte info header), then bottom-up rows
// of three bytes per pixel, each row padded with zeros.
std::vector<unsigned char> EncodeBmp(const raster::Bitmap& bmp) {
  const std::uint32_t w = static_cast<std::uint32_t>(bmp.Width());
  const std::uint32_t h = static_cast<std::uint32_t>(bmp.Height());
  // Rows are padded to a multiple of four bytes: a width of 5 takes 15 bytes, rounded up to 16.
  const std::uint32_t stride = (w * 3 + 3) & ~3u;
  const std::uint32_t dataSize = stride * h;
  std::vector<unsigned char> v;
  v.reserve(54 + dataSize);
  v.push_back('B');
  v.push_back('M');
  Put32(v, 54 + dataSize);
  Put32(v, 0);
  Put32(v, 54);
  Put32(v, 40);  // BITMAPINFOHEADER
  Put32(v, w);
  Put32(v, h);  // positive: bottom-up rows
  Put16(v, 1);
  Put16(v, 24);
  Put32(v, 0);  // BI_RGB
  Put32(v, dataSize);
  Put32(v, 2835);  // 72 dpi
  Put32(v, 2835);
  Put32(v, 0);
  Put32(v, 0);
  // Counts y down from h - 1 to 0, so the bottom row is written first; the test on y-- ends the
  // loop after row 0.
  for (std::uint32_t y = h; y-- > 0;) {
    const raster::Pixel* row = bmp.Row(static_cast<int>(y));
    for (std::uint32_t x = 0; x < w; ++x) {
      // A pixel 0x00RRGGBB is written low byte first, which gives blue, green, red.
      v.push_back(static_cast<unsigned char>(row[x] & 0xff));
      v.push_back(static_cast<unsigned char>((row[x] >> 8) & 0xff));
      v.push_back(static_cast<unsigned char>((row[x] >> 16) & 0xff));
    }
    for (std::uint32_t p = w * 3; p < stride; ++p) v.push_back(0);
  }
  return v;
}

namespace {

// LZW as GIF uses it: variable code width from minCodeSize + 1 up to 12 bits,
// codes packed least significant bit first, a clear code whenever the table
// is full.
class GifLzwEncoder {
 public:
  // The dictionary is a dense table of kMaxCodes times alphabet entries. The clear code is 1 <<
  // minCodeSize and end-of-information is the code after it. The stream opens with a clear code.
  GifLzwEncoder(int minCodeSize, int alphabet)
      : minCodeSize_(minCodeSize),
        alphabet_(alphabet),
        clear_(1 << minCodeSize),
        next_(static_cast<std::size_t>(kMaxCodes) * static_cast<std::size_t>(alphabet)) {
    Reset();
    Put(clear_);
  }

  // Extends the current prefix while the prefix-plus-index pair is already a code. Otherwise it
  // puts the prefix and adds the pair as a new code (or clears the table once 4096 codes exist),
  // then starts a new prefix with the index.
  void Encode(int index) {
    // The first index only starts a prefix and produces no output.
    if (prefix_ < 0) {
      prefix_ = index;
      return;
    }
    const std::size_t slot = static_cast<std::size_t>(prefix_) * static_cast<std::size_t>(alphabet_) +
                             static_cast<std::size_t>(index);
    if (next_[slot] != 0) {
      prefix_ = next_[slot];
      return;
    }
    Put(prefix_);
    if (codes_ < kMaxCodes) {
      // The decoder widens its codes as soon as its table reaches the
      // current width's limit; it adds each entry one code later than we do.
      if (codes_ == (1 << width_)) ++width_;
      next_[slot] = static_cast<std::uint16_t>(codes_++);
    } else {
      // This clear code still goes out at the full 12-bit width, because Reset narrows the width
      // only afterwards.
      Put(clear_);
      Reset();
    }
    prefix_ = index;
  }

  // Puts the last prefix, the end code and any partial byte. The bytes are moved out, so the
  // encoder takes no further input afterwards.
  std::vector<unsigned char> Finish() {
    if (prefix_ >= 0) Put(prefix_);
    Put(clear_ + 1);  // end of information
    if (bits_ > 0) bytes_.push_back(static_cast<unsigned char>(acc_ & 0xff));
    return std::move(bytes_);
  }

 private:
  static constexpr int kMaxCodes = 4096;

  void Reset() {
    std::fill(next_.begin(), next_.end(), std::uint16_t{0});
    // The first free code follows the clear and end-of-information codes.
    codes_ = clear_ + 2;
    width_ = minCodeSize_ + 1;
  }
  void Put(int code) {
    acc_ |= static_cast<std::uint32_t>(code) << bits_;
    bits_ += width_;
    while (bits_ >= 8) {
      bytes_.push_back(static_cast<unsigned char>(acc_ & 0xff));
      acc_ >>= 8;
      bits_ -= 8;
    }
  }

  int minCodeSize_;
  int alphabet_;
  int clear_;
  int codes_ = 0;
  int width_ = 0;
  int prefix_ = -1;
  // next_[prefix * alphabet + index]: the code of prefix followed by index, 0 for none.
  std::vector<std::uint16_t> next_;
  // Holds the bits not yet written, least significant first. bits_ counts them and stays below 8
  // between Puts, so at most 7 + 12 bits are ever held.
  std::uint32_t acc_ = 0;
  int bits_ = 0;
  std::vector<unsigned char> bytes_;
};

}  // namespace

// Builds a GIF89a with one global colour table and one image covering the whole screen, and marks
// masked pixels transparent through a graphic control extension. It throws PictureError for an
// empty bitmap, a side over 65535, or too many colours.
std::vector<unsigned char> EncodeGif(const raster::Bitmap& bmp) {
  if (bmp.Empty() || bmp.Width() > 0xffff || bmp.Height() > 0xffff) {
    throw PictureError("cannot encode a bitmap of " + std::to_string(bmp.Width()) + "x" +
                       std::to_string(bmp.Height()) + " as GIF");
  }
  // With a mask there are at most 255 colours, so index 255 is free to mark
  // masked-out pixels until the transparent index is known.
  constexpr std::uint8_t kMasked = 255;
  const int maxColours = bmp.HasMask() ? 255 : 256;
  // Maps each colour to the index of its first appearance in row-major order, and colours keeps
  // them in that order.
  std::unordered_map<raster::Pixel, int> palette;
  std::vector<raster::Pixel> colours;
  std::vector<std::uint8_t> indices;
  indices.reserve(static_cast<std::size_t>(bmp.Width()) * static_cast<std::size_t>(bmp.Height()));
  bool anyMasked = false;
  for (int y = 0; y < bmp.Height(); ++y) {
    for (int x = 0; x < bmp.Width(); ++x) {
      if (!bmp.Opaque(x, y)) {
        anyMasked = true;
        indices.push_back(kMasked);
        continue;
      }
      // Drops the top byte, so pixels that differ only there share one entry.
      const raster::Pixel p = bmp.At(x, y) & 0xffffffu;
      auto [it, added] = palette.emplace(p, static_cast<int>(colours.size()));
      if (added) {
        // A new colour once the table is full throws: the 257th colour of an opaque bitmap, or the
        // 256th of a masked one.
        if (static_cast<int>(colours.size()) == maxColours) {
          throw PictureError("cannot encode a bitmap of more than " + std::to_string(maxColours) +
                             " colours as GIF");
        }
        colours.push_back(p);
      }
      indices.push_back(static_cast<std::uint8_t>(it->second));
    }
  }
  // The smallest table that holds every colour and the transparent index
  // (its last entry), at least two entries.
  const int used = static_cast<int>(colours.size()) + (anyMasked ? 1 : 0);
  // Example: 5 colours and a mask make used 6, so tableBits is 3, the table has eight entries and
  // the transparent index is 7.
  int tableBits = 1;
  while ((1 << tableBits) < used) ++tableBits;
  const int transparent = anyMasked ? (1 << tableBits) - 1 : -1;
  // The transparent index equals 255 only when tableBits is 8; then nothing needs renumbering.
  if (anyMasked && transparent != kMasked) {
    for (std::uint8_t& i : indices) {
      if (i == kMasked) i = static_cast<std::uint8_t>(transparent);
    }
  }

  std::vector<unsigned char> v = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(v, static_cast<unsigned>(bmp.Width()));
  Put16(v, static_cast<unsigned>(bmp.Height()));
  // 0x80 flags a global table, 0x70 gives 8-bit colour resolution, and the low three bits give the
  // table size as 2 to the power of tableBits.
  v.push_back(static_cast<unsigned char>(0x80 | 0x70 | (tableBits - 1)));  // global table, 8-bit colour
  v.push_back(0);                                                          // background index
  v.push_back(0);                                                          // square pixels
  // Entries past the colours used, the transparent one among them, are written black.
  for (int i = 0; i < (1 << tableBits); ++i) {
    const raster::Pixel p = i < static_cast<int>(colours.size()) ? colours[static_cast<std::size_t>(i)] : 0;
    v.push_back(static_cast<unsigned char>(p >> 16));
    v.push_back(static_cast<unsigned char>(p >> 8));
    v.push_back(static_cast<unsigned char>(p));
  }
  if (transparent >= 0) {
    // This is a graphic control extension: block size 4, flag 1 marking the transparent index
    // valid, zero delay, then the index and a block terminator.
    v.insert(v.end(), {0x21, 0xf9, 4, 1, 0, 0, static_cast<unsigned char>(transparent), 0});
  }
  v.push_back(0x2c);  // image descriptor: the whole screen, no local table
  Put16(v, 0);
  Put16(v, 0);
  Put16(v, static_cast<unsigned>(bmp.Width()));
  Put16(v, static_cast<unsigned>(bmp.Height()));
  v.push_back(0);

  // GIF's smallest LZW code size is 2, so a two-entry table still starts with 3-bit codes, while
  // the alphabet stays the table size.
  const int minCodeSize = std::max(2, tableBits);
  v.push_back(static_cast<unsigned char>(minCodeSize));
  GifLzwEncoder lzw(minCodeSize, 1 << tableBits);
  for (std::uint8_t i : indices) lzw.Encode(i);
  const std::vector<unsigned char> data = lzw.Finish();
  // The LZW bytes go out in sub-blocks of at most 255 bytes, each led by its length; 600 bytes
  // become blocks of 255, 255 and 90. A zero-length block then ends the image data.
  for (std::size_t i = 0; i < data.size(); i += 255) {
    const std::size_t n = std::min<std::size_t>(255, data.size() - i);
    v.push_back(static_cast<unsigned char>(n));
    const auto block = data.begin() + static_cast<std::ptrdiff_t>(i);
    v.insert(v.end(), block, block + static_cast<std::ptrdiff_t>(n));
  }
  v.push_back(0);
  v.push_back(0x3b);  // trailer
  return v;
}

namespace {

// Returns the extension with its dot, lower-cased byte by byte: "Photo.JPG" gives ".jpg". A path
// with no extension gives an empty string, which matches no format.
std::string LowerExtension(const std::string& path) {
  std::string ext = shell::Utf8Path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

// Through a ".part" file renamed into place, so a failed write leaves
// nothing behind.
bool WriteAll(const std::string& path, const std::vector<unsigned char>& data, std::string* error) {
  const std::filesystem::path target = shell::Utf8Path(path), part = shell::Utf8Path(path + ".part");
  std::error_code ec;
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // flush also fails after an earlier write failure, because the stream's error state persists.
    if (!out.flush()) {
      out.close();
      std::filesystem::remove(part, ec);
      *error = "cannot write " + path;
      return false;
    }
  }
  // rename replaces a file already at the target. The error_code form reports a failure without
  // throwing.
  std::filesystem::rename(part, target, ec);
  if (ec) {
    std::filesystem::remove(part, ec);
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

// Writes a binary PPM: an ASCII header with the width, the height and a maximum value of 255, then
// red, green and blue bytes per pixel in the order Pixels yields them, with no row padding.
std::vector<unsigned char> EncodePpm(const raster::Bitmap& bmp) {
  const std::string head =
      "P6\n" + std::to_string(bmp.Width()) + " " + std::to_string(bmp.Height()) + "\n255\n";
  std::vector<unsigned char> v(head.begin(), head.end());
  v.reserve(head.size() + static_cast<std::size_t>(bmp.Width()) * bmp.Height() * 3);
  for (raster::Pixel p : bmp.Pixels()) {
    v.push_back(static_cast<unsigned char>((p >> 16) & 0xff));
    v.push_back(static_cast<unsigned char>((p >> 8) & 0xff));
    v.push_back(static_cast<unsigned char>(p & 0xff));
  }
  return v;
}

}  // namespace

// Chooses the encoder by the lower-cased extension and reports every failure through *error, which
// must point to a string. A PictureError from any encoder is caught, and an unknown extension gets
// a message listing the formats.
bool SaveImageFile(const raster::Bitmap& bmp, const std::string& path, std::string* error) {
  const std::string ext = LowerExtension(path);
  try {
    if (ext == ".bmp") return WriteAll(path, EncodeBmp(bmp), error);
    if (ext == ".ppm") return WriteAll(path, EncodePpm(bmp), error);
    if (ext == ".png") return WriteAll(path, EncodePng(bmp), error);
    if (ext == ".jpg" || ext == ".jpeg") return WriteAll(path, EncodeJpeg(bmp, 90), error);
    if (ext == ".gif") return WriteAll(path, EncodeGif(bmp), error);
    if (ext == ".ico") {
      // Icons are checked before encoding: an empty bitmap, or one with a side over 256, is
      // refused.
      if (bmp.Width() > 256 || bmp.Height() > 256 || bmp.Empty()) {
        *error = "cannot write " + path + " (icons are at most 256x256)";
        return false;
      }
      return WriteAll(path, EncodeIco(bmp), error);
    }
  } catch (const PictureError& e) {
    *error = e.what();
    return false;
  }
  *error = "unknown image format for " + path + " (use .png, .bmp, .ppm, .jpg, .gif or .ico)";
  return false;
}

}  // namespace pictures
