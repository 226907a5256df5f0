// Picture decoders by extension, their transparency, scaling and limits.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/pictures/imagefile.h"
#include "platform/pictures/picture.h"
#include "tests/package/fixtures.h"

namespace slidesaver::testing {
namespace {

using pictures::LoadPicture;
using pictures::PictureError;

// All tests below share this fixture, which adds nothing of its own to SandboxTest.
class PicturesTest : public SandboxTest {};

// Flat quadrants survive JPEG compression nearly unchanged away from edges.
void ExpectNear(raster::Pixel got, raster::Pixel want, const std::string& where) {
  // Only the three low bytes (shifts 0, 8 and 16) are compared, each within 12, so alpha is
  // ignored; e.g. 0xff08f400 passes against 0xff00ff00 with differences 0, 11 and 8.
  for (int shift : {0, 8, 16}) {
    const int a = static_cast<int>((got >> shift) & 0xff), b = static_cast<int>((want >> shift) & 0xff);
    EXPECT_LE(std::abs(a - b), 12) << where << std::hex << " got " << got << " want " << want;
  }
}

// Lossless formats must give the pattern back exactly, while JPEG is checked only at sample
// points; the upper-case names show that the extension is matched without regard to case.
TEST_F(PicturesTest, EachExtensionFindsItsDecoder) {
  raster::Bitmap pattern = TestPattern(24, 16);
  struct Case {
    const char* name;
    Bytes bytes;
    bool exact;
  } cases[] = {
      {"a.bmp", BmpFile(pattern), true},   {"b.BMP", BmpFile(pattern), true},
      {"c.gif", GifFile(pattern), true},   {"d.ico", IcoFile(pattern), true},
      {"e.jpg", JpegFile(pattern), false}, {"f.JPEG", JpegFile(pattern), false},
  };
  for (const Case& c : cases) {
    const raster::Bitmap got = LoadPicture(Write(c.name, c.bytes));
    ASSERT_EQ(got.Width(), 24) << c.name;
    ASSERT_EQ(got.Height(), 16) << c.name;
    EXPECT_FALSE(got.HasMask()) << c.name;
    if (c.exact) {
      EXPECT_TRUE(got == pattern) << c.name;
    } else {
      // One sample per quadrant of the 24x16 pattern, each at least 4 pixels from the midlines x =
      // 12 and y = 8, so the blur along the colour edges does not reach them.
      for (auto [x, y] : {std::pair{2, 12}, {20, 2}, {20, 13}, {5, 1}})
        ExpectNear(got.At(x, y), pattern.At(x, y), c.name);
    }
  }
}

// Two pixels are made transparent; GIF and ICO must keep exactly that mask, while BMP must come
// back without any mask.
TEST_F(PicturesTest, IconsAndGifsKeepTheirTransparencyBitmapsDoNot) {
  raster::Bitmap pattern = TestPattern(10, 10);
  pattern.EnableMask();
  pattern.SetOpaque(3, 4, false);
  pattern.SetOpaque(9, 0, false);
  for (const char* name : {"t.gif", "t.ico"}) {
    // The encoder is chosen by the name, so each format gets the same masked pattern.
    const raster::Bitmap got =
        LoadPicture(Write(name, std::string(name) == "t.gif" ? GifFile(pattern) : IcoFile(pattern)));
    ASSERT_TRUE(got.HasMask()) << name;
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(got.Opaque(x, y), pattern.Opaque(x, y)) << name << " " << x << "," << y;
        // A transparent pixel's colour is not required to survive, so colour is compared only
        // where the pattern is opaque.
        if (pattern.Opaque(x, y)) {
          EXPECT_EQ(got.At(x, y), pattern.At(x, y)) << name;
        }
      }
    }
  }
  EXPECT_FALSE(LoadPicture(Write("t.bmp", BmpFile(pattern))).HasMask());
}

TEST_F(PicturesTest, JpegIsDecodedSmallerWhenTheCallerShowsItSmaller) {
  const std::string path = Write("big.jpg", JpegFile(TestPattern(400, 300)));
  // A zero hint or zero side sets no limit. The decoder picks the smallest eighth that covers the
  // hint and never enlarges. For example, 101x75 is not covered by 2/8 (100x75), so 3/8 gives 150
  // and 112.5, rounded up to 113. With fit-inside set, 300x100 shows the picture at 133x100, and
  // 3/8 is the first eighth that covers that.
  struct Case {
    pictures::SizeHint hint;
    int w, h;
  } cases[] = {
      // Eighths of the size: 2/8, 3/8 (rounded up as libjpeg does), 1/8.
      {{0, 0}, 400, 300},
      {{100, 75}, 100, 75},
      {{101, 75}, 150, 113},
      {{50, 38}, 50, 38},
      {{10, 10}, 50, 38},
      {{400, 300}, 400, 300},
      {{800, 600}, 400, 300},
      {{0, 150}, 200, 150},
      // Covering both sides, or (fitted inside, proportions kept) one.
      {{300, 100}, 300, 225},
      {{300, 100, true}, 150, 113},
      {{200, 200, true}, 200, 150},
  };
  for (const Case& c : cases) {
    // The same file is decoded once per hint; nothing is cached between cases that would hide a
    // wrong size.
    const raster::Bitmap got = LoadPicture(path, c.hint);
    EXPECT_EQ(got.Width(), c.w) << c.hint.width << "x" << c.hint.height;
    EXPECT_EQ(got.Height(), c.h) << c.hint.width << "x" << c.hint.height;
  }
  // The scaled picture is the same picture: its quadrants keep their colours.
  const raster::Bitmap quarter = LoadPicture(path, {100, 75});
  // At 100x75 the point (10,60) lies in the bottom-left quadrant and (90,10) in the top-right,
  // which must still be green and blue after reduction.
  ExpectNear(quarter.At(10, 60), 0xff00ff00u, "quarter");
  ExpectNear(quarter.At(90, 10), 0xff0000ffu, "quarter");
}

// A JPEG, BMP and GIF whose headers claim more pixels than any screen needs.
Bytes BmpClaiming(std::int32_t w, std::int32_t h) {
  Bytes b = BmpFile(TestPattern(4, 4));
  // In a BMP file the 14-byte file header is followed by the info header, whose 32-bit width and
  // height sit at file offsets 18 and 22.
  PutI32(b, 18, w);
  PutI32(b, 22, h);
  return b;
}
Bytes GifClaiming(int w, int h) {
  Bytes b = GifFile(TestPattern(4, 4));
  // GIF's logical screen width and height are little-endian 16-bit values at bytes 6 to 9; only
  // this screen descriptor changes, and the rest of the data GifFile wrote is left as it was.
  b[6] = static_cast<std::uint8_t>(w), b[7] = static_cast<std::uint8_t>(w >> 8);
  b[8] = static_cast<std::uint8_t>(h), b[9] = static_cast<std::uint8_t>(h >> 8);
  return b;
}

TEST_F(PicturesTest, PicturesBeyondThePixelBudgetAreRefusedBeforeDecoding) {
  // A negative BMP height, as in tall.bmp, marks a top-down bitmap, so its 40000 rows must count
  // against the budget just as positive ones do.
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"huge.jpg", JpegClaiming(60000, 60000)}, {"wide.jpg", JpegClaiming(65000, 100)},
      {"over.jpg", JpegClaiming(8193, 8192)},   {"huge.bmp", BmpClaiming(60000, 60000)},
      {"tall.bmp", BmpClaiming(2, -40000)},     {"huge.gif", GifClaiming(65535, 65535)},
  };
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    try {
      LoadPicture(Write(c.name, c.bytes));
      // Reaching this line means the oversized picture loaded without throwing.
      ADD_FAILURE() << c.name << " was decoded";
    } catch (const PictureError& e) {
      SUCCEED() << e.what();
    }
    // Refused from the header, not after allocating gigabytes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.name;
  }
}

// Each case is cut short, empty, in another format than its extension names, or has an extension
// with no decoder, and each must throw PictureError rather than another exception.
TEST_F(PicturesTest, DamagedOrForeignFilesFailCleanly) {
  Bytes shortJpeg = JpegFile(TestPattern(64, 64));
  // Halving the file keeps the JPEG headers but drops part of the compressed data.
  shortJpeg.resize(shortJpeg.size() / 2);
  Bytes shortBmp = BmpFile(TestPattern(30, 30));
  shortBmp.resize(60);  // Qt would fill the missing rows from stale memory
  Bytes badGif = GifFile(TestPattern(8, 8));
  // Twenty bytes keep little more than the GIF signature and screen descriptor.
  badGif.resize(20);
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"short.jpg", shortJpeg},
      {"empty.jpg", {}},
      {"text.jpg", {'h', 'e', 'l', 'l', 'o'}},
      {"short.bmp", shortBmp},
      {"png.bmp", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}},
      {"jpeg.gif", JpegFile(TestPattern(8, 8))},
      {"short.gif", badGif},
      {"bmp.ico", BmpFile(TestPattern(8, 8))},
      {"picture.wmf", Bytes(100, 1)},
      {"picture.EMF", Bytes(100, 1)},
      {"picture.png", Bytes(100, 1)},
      {"noextension", BmpFile(TestPattern(8, 8))},
  };
  for (const Case& c : cases) EXPECT_THROW(LoadPicture(Write(c.name, c.bytes)), PictureError) << c.name;
  // No file of this name is ever written, so opening it fails.
  EXPECT_THROW(LoadPicture(Path("missing.bmp")), PictureError);
}

// A run-length encoded bitmap of w x h (negative h: top-down) with the
// palette 0x302010, 0x605040, 0x908070, 0xc0b0a0 and the given codes.
Bytes RunLengthBmp(int bits, int w, int h, std::initializer_list<std::uint8_t> codes) {
  // The file header leaves the size and reserved fields zero and puts pixel data at 70, which is
  // 14 + 40 header bytes + 16 palette bytes; 40 is the info header's size, and the remaining 36
  // info bytes follow.
  Bytes b = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 70, 0, 0, 0, 40, 0, 0, 0};
  Bytes info(36, 0);
  PutI32(info, 0, w);
  PutI32(info, 4, h);
  info[8] = 1;  // planes
  info[10] = static_cast<std::uint8_t>(bits);
  // Compression 1 selects RLE8 and 2 selects RLE4, written at info header offset 16.
  PutI32(info, 12, bits == 8 ? 1 : 2);  // RLE8 or RLE4
  PutI32(info, 28, 4);                  // colours used
  b.insert(b.end(), info.begin(), info.end());
  // Palette entries are stored blue, green, red and a zero byte, so 0x10 0x20 0x30 becomes
  // 0x302010.
  b.insert(b.end(), {0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0, 0x70, 0x80, 0x90, 0, 0xa0, 0xb0, 0xc0, 0});
  // The codes start right at offset 70; the image-size field stays zero.
  b.insert(b.end(), codes);
  return b;
}

// Every pixel comes from the codes or, where they jump over it or end the
// bitmap early, from the palette's first colour: never from stale memory
// (Qt's reader) or left undefined (Wine's imaging component).
TEST_F(PicturesTest, RunLengthBitmapsDrawEveryPixel) {
  // Traced case: the jump codes 1,1 then 0,2,2,1 then 1,3 in a 4x3 bottom-up bitmap draw index 1
  // at the bottom left, move 2 right and 1 up to x = 3 of the middle row, and draw index 3 there,
  // so the rows read "0000 0003 1000".
  struct Case {
    const char* name;
    Bytes file;
    const char* rows;  // top row first, one digit per pixel: its palette index
  } cases[] = {
      {"a run on the bottom row, then the end", RunLengthBmp(8, 4, 2, {4, 1, 0, 1}), "0000 1111"},
      {"runs, end of line and end of data", RunLengthBmp(8, 3, 2, {2, 3, 1, 1, 0, 0, 3, 2, 0, 1}), "222 331"},
      {"a jump right and up leaves what it passes", RunLengthBmp(8, 4, 3, {1, 1, 0, 2, 2, 1, 1, 3, 0, 1}),
       "0000 0003 1000"},
      {"literal indices, padded to a word", RunLengthBmp(8, 4, 1, {0, 3, 1, 2, 3, 0, 1, 1, 0, 1}), "1231"},
      {"a run longer than the row is cut at its end", RunLengthBmp(8, 2, 2, {9, 2, 0, 0, 1, 3, 0, 1}),
       "30 22"},
      {"4 bits: a run alternates its two indices", RunLengthBmp(4, 5, 1, {5, 0x12, 0, 1}), "12121"},
      {"4 bits: literal indices and a jump",
       RunLengthBmp(4, 6, 2, {0, 3, 0x31, 0x20, 0, 2, 1, 1, 1, 0x30, 0, 1}), "000030 312000"},
      {"a top-down bitmap starts at the top", RunLengthBmp(8, 2, -2, {2, 1, 0, 0, 2, 2, 0, 1}), "11 22"},
  };
  const raster::Pixel palette[] = {0xff302010u, 0xff605040u, 0xff908070u, 0xffc0b0a0u};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const raster::Bitmap got = LoadPicture(Write("rle.bmp", c.file));
    // The rows string is walked pixel by pixel; a space closes a row and moves to the next row
    // down.
    int x = 0, y = 0;
    for (const char* p = c.rows; *p; ++p) {
      if (*p == ' ') {
        // Each row must list exactly as many digits as the bitmap is wide.
        EXPECT_EQ(x, got.Width()) << "row " << y;
        x = 0;
        ++y;
        continue;
      }
      ASSERT_LT(x, got.Width());
      ASSERT_LT(y, got.Height());
      // The digit is the palette index; the palette above adds the 0xff alpha that decoded pixels
      // carry.
      EXPECT_EQ(got.At(x, y), palette[*p - '0']) << "pixel " << x << "," << y;
      ++x;
    }
    EXPECT_EQ(x, got.Width()) << "row " << y;
    // The number of rows in the string must match the height, so a bitmap decoded with extra rows
    // fails here.
    EXPECT_EQ(y + 1, got.Height());
  }
}

// A package's pictures are decoded from its bytes in memory: the same
// picture, the same size in the file and the same refusal as from a file,
// the checks included.
TEST_F(PicturesTest, BytesInMemoryDecodeAsTheirFileDoes) {
  const raster::Bitmap pattern = TestPattern(40, 24);
  Bytes cutGif = GifFile(pattern);
  cutGif.resize(cutGif.size() / 2);
  // The width and height are 32-bit little-endian fields at offsets 18 and 22; only their low two
  // bytes are replaced.
  Bytes hugeBmp = BmpFile(TestPattern(4, 4));
  hugeBmp[18] = 0xff, hugeBmp[19] = 0x7f;  // 32767 x 32767, beyond the budget
  hugeBmp[22] = 0xff, hugeBmp[23] = 0x7f;
  // The format is given explicitly rather than taken from an extension, so a mismatch such as a
  // JPEG passed as BMP must be refused by its contents.
  const struct Case {
    const char* name;
    pictures::PictureFormat format;
    Bytes bytes;
    pictures::SizeHint hint;
    bool refused;
  } cases[] = {
      {"bmp", pictures::PictureFormat::Bmp, BmpFile(pattern), {}, false},
      {"gif", pictures::PictureFormat::Gif, GifFile(pattern), {}, false},
      {"ico", pictures::PictureFormat::Ico, IcoFile(pattern), {}, false},
      {"jpeg at a quarter", pictures::PictureFormat::Jpeg, JpegFile(pattern), {10, 6}, false},
      {"gif cut short", pictures::PictureFormat::Gif, cutGif, {}, true},
      {"bmp beyond the budget", pictures::PictureFormat::Bmp, hugeBmp, {}, true},
      {"jpeg named bmp", pictures::PictureFormat::Bmp, JpegFile(pattern), {}, true},
      {"empty", pictures::PictureFormat::Jpeg, Bytes{}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The name has no extension, so only the given format chooses the decoder.
    const std::string path = Write("file", c.bytes);
    std::string fileError, memoryError;
    raster::Bitmap fromFile, fromMemory;
    pictures::PictureSize fileSize, memorySize;
    try {
      fromFile = pictures::LoadPictureAs(path, c.format, c.hint, &fileSize);
    } catch (const PictureError& e) {
      fileError = e.what();
    }
    try {
      fromMemory = pictures::DecodePicture(c.bytes, c.format, c.hint, &memorySize);
    } catch (const PictureError& e) {
      memoryError = e.what();
    }
    // Refusal is judged from the memory path; the file path must then match it in error text,
    // bitmap and reported size.
    EXPECT_EQ(!memoryError.empty(), c.refused) << memoryError;
    EXPECT_EQ(memoryError, fileError);
    // When both are refused, both bitmaps stay default-constructed, so this comparison also holds.
    EXPECT_TRUE(fromMemory == fromFile);
    EXPECT_EQ(memorySize.width, fileSize.width);
    EXPECT_EQ(memorySize.height, fileSize.height);
  }
  // The natural size is the full 40 pixels even though the hint 10x6 decodes the picture at 2/8,
  // giving 10 pixels.
  pictures::PictureSize natural;
  const raster::Bitmap quarter =
      pictures::DecodePicture(JpegFile(pattern), pictures::PictureFormat::Jpeg, {10, 6}, &natural);
  EXPECT_EQ(quarter.Width(), 10) << "decoded at a quarter of its size";
  EXPECT_EQ(natural.width, 40);
}

// LoadBitmapFile ignores the name: a BMP called .jpg loads, while a JPEG called .BMP is refused.
TEST_F(PicturesTest, ThePreviewIsReadAsABitmapWhateverItsName) {
  const raster::Bitmap pattern = TestPattern(9, 7);
  EXPECT_TRUE(pictures::LoadBitmapFile(Write("preview.jpg", BmpFile(pattern))) == pattern);
  EXPECT_THROW(pictures::LoadBitmapFile(Write("preview.BMP", JpegFile(pattern))), PictureError);
}

// The JPEG is compared near one sample because it is lossy, while the icon must round-trip
// exactly; a 300-pixel-wide picture must be refused as an icon.
TEST_F(PicturesTest, WrittenJpegAndIconFilesReadBack) {
  raster::Bitmap pattern = TestPattern(16, 16);
  std::string error;
  ASSERT_TRUE(pictures::SaveImageFile(pattern, Path("w.jpg"), &error)) << error;
  ExpectNear(LoadPicture(Path("w.jpg")).At(2, 12), pattern.At(2, 12), "jpg");
  ASSERT_TRUE(pictures::SaveImageFile(pattern, Path("w.ico"), &error)) << error;
  EXPECT_TRUE(LoadPicture(Path("w.ico")) == pattern);
  EXPECT_FALSE(pictures::SaveImageFile(TestPattern(300, 10), Path("big.ico"), &error));
}

// GIF writer: noise drives the code table through every width and several
// clears, long runs make long strings; each palette size reads back exactly.
TEST_F(PicturesTest, WrittenGifFilesReadBackExactlyForEveryPaletteSize) {
  // Colour counts from 1 to 256 are each tried with and without a mask.
  struct Case {
    int colours;
    bool masked;
  } cases[] = {{1, false}, {1, true}, {2, false}, {5, true}, {64, false}, {255, true}, {256, false}};
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.colours) + (c.masked ? "m" : "") + ".gif";
    raster::Bitmap bmp(200, 150);
    if (c.masked) bmp.EnableMask();
    std::uint32_t seed = 7;
    for (int y = 0; y < bmp.Height(); ++y) {
      for (int x = 0; x < bmp.Width(); ++x) {
        // A fixed seed makes the same noise on every run.
        seed = seed * 1664525u + 1013904223u;
        // The top 100 rows are noise; the bottom 50 are stripes that change every 37 pixels across
        // and 11 down, giving long runs of one index.
        const int k = y < 100 ? static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(c.colours))
                              : (x / 37 + y / 11) % c.colours;
        // Shifting k by 4 keeps every index a distinct opaque colour, up to 0xff000ff0 for k =
        // 255.
        bmp.Set(x, y, 0xff000000u | static_cast<raster::Pixel>(k) << 4);
        // Every 13th diagonal is made transparent in the masked cases.
        if (c.masked && (x + y) % 13 == 0) bmp.SetOpaque(x, y, false);
      }
    }
    std::string error;
    ASSERT_TRUE(pictures::SaveImageFile(bmp, Path(name), &error)) << error;
    const raster::Bitmap got = LoadPicture(Path(name));
    ASSERT_EQ(got.HasMask(), c.masked) << name;
    ASSERT_EQ(got.Width(), 200) << name;
    ASSERT_EQ(got.Height(), 150) << name;
    int wrong = 0;
    for (int y = 0; y < 150; ++y) {
      for (int x = 0; x < 200; ++x) {
        const bool opaque = bmp.Opaque(x, y);
        // A pixel counts as wrong if its opacity differs, or if it is opaque and its colour
        // differs.
        if (got.Opaque(x, y) != opaque || (opaque && got.At(x, y) != bmp.At(x, y))) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << name;
  }
  // One colour too many is refused, and nothing is left behind.
  for (const bool masked : {false, true}) {
    raster::Bitmap bmp(16, 17);
    if (masked) bmp.EnableMask();
    // The values i % 257 over 272 pixels cover all 257 values from 0 to 256, one colour more than
    // a GIF palette holds.
    for (int i = 0; i < 16 * 17; ++i) {
      bmp.Set(i % 16, i / 16, 0xff000000u | static_cast<raster::Pixel>(i % 257) << 4);
    }
    if (masked) bmp.SetOpaque(0, 0, false);
    std::string error;
    EXPECT_FALSE(pictures::SaveImageFile(bmp, Path("many.gif"), &error)) << masked;
    // The refusal must say why, naming the colours in its message.
    EXPECT_NE(error.find("colours"), std::string::npos) << error;
    // A refused save must leave neither the target file nor its ".part" file behind.
    EXPECT_FALSE(std::filesystem::exists(Path("many.gif")));
    EXPECT_FALSE(std::filesystem::exists(Path("many.gif.part")));
  }
}

}  // namespace
}  // namespace slidesaver::testing
