// Pictures as people have them: EXIF orientation, the best image of an icon,
// one completeness rule for every format, misnamed files, PNG, and tiny
// files that declare huge pictures.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <string>

#include "platform/pictures/imagefile.h"
#include "platform/pictures/picture.h"
#include "tests/package/fixtures.h"

namespace slidesaver::testing {
namespace {

using pictures::LoadPicture;
using pictures::PictureError;

class PictureRulesTest : public SandboxTest {};

constexpr raster::Pixel kBlockColours[6] = {0xffff0000u, 0xff00ff00u, 0xff0000ffu,
                                         0xffffff00u, 0xff00ffffu, 0xffff00ffu};

// Six flat 8x8 blocks, "ABC" over "DEF", as a camera stores them.
raster::Bitmap Blocks() {
  raster::Bitmap bmp(24, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 24; ++x) bmp.Set(x, y, kBlockColours[(y / 8) * 3 + x / 8]);
  }
  return bmp;
}

// The block letter nearest to a pixel's colour.
char BlockAt(const raster::Bitmap& bmp, int x, int y) {
  const raster::Pixel p = bmp.At(x, y);
  int best = 0, bestDistance = 1 << 30;
  for (int i = 0; i < 6; ++i) {
    int d = 0;
    for (int shift : {0, 8, 16}) {
      const int a = static_cast<int>((p >> shift) & 0xff),
                b = static_cast<int>((kBlockColours[i] >> shift) & 0xff);
      d += (a - b) * (a - b);
    }
    if (d < bestDistance) bestDistance = d, best = i;
  }
  return static_cast<char>('A' + best);
}

TEST_F(PictureRulesTest, EachExifOrientationShowsUpright) {
  struct Case {
    int orientation;
    const char* upright;  // block rows, top to bottom
  } cases[] = {
      {1, "ABC/DEF"},  {2, "CBA/FED"},  {3, "FED/CBA"},  {4, "DEF/ABC"},
      {5, "AD/BE/CF"}, {6, "DA/EB/FC"}, {7, "FC/EB/DA"}, {8, "CF/BE/AD"},
  };
  for (const Case& c : cases) {
    for (const bool bigEndian : {false, true}) {
      const std::string name = "o" + std::to_string(c.orientation) + (bigEndian ? "m" : "i") + ".jpg";
      pictures::PictureSize natural;
      const raster::Bitmap got =
          LoadPicture(Write(name, JpegWithOrientation(Blocks(), c.orientation, bigEndian)), {}, &natural);
      const bool turned = c.orientation >= 5;
      ASSERT_EQ(got.Width(), turned ? 16 : 24) << name;
      ASSERT_EQ(got.Height(), turned ? 24 : 16) << name;
      EXPECT_EQ(natural.width, got.Width()) << name;
      EXPECT_EQ(natural.height, got.Height()) << name;
      std::string seen;
      for (int by = 0; by < got.Height() / 8; ++by) {
        if (by > 0) seen += '/';
        for (int bx = 0; bx < got.Width() / 8; ++bx) seen += BlockAt(got, bx * 8 + 4, by * 8 + 4);
      }
      EXPECT_EQ(seen, c.upright) << name;
    }
  }
  // The size hint is for the upright picture: 8 x 12 still covers 16 x 24 at 1/2.
  pictures::PictureSize natural;
  const raster::Bitmap half = LoadPicture(Path("o6i.jpg"), {8, 12}, &natural);
  EXPECT_EQ(half.Width(), 8);
  EXPECT_EQ(half.Height(), 12);
  EXPECT_EQ(natural.width, 16);
  EXPECT_EQ(natural.height, 24);
}

// An icon file of several images; each entry is either a 32-bit DIB taken
// from our own single-image icon writer or a PNG.
Bytes IconOf(const std::vector<std::pair<raster::Bitmap, bool>>& images, const std::string& scratch) {
  std::vector<Bytes> data;
  for (const auto& [bmp, png] : images) {
    if (png) {
      std::string error;
      EXPECT_TRUE(pictures::SaveImageFile(bmp, scratch, &error)) << error;
      data.push_back(ReadBytes(scratch));
    } else {
      const Bytes one = IcoFile(bmp);
      const std::size_t at = static_cast<std::size_t>(GetI32(one, 18));
      data.emplace_back(one.begin() + static_cast<std::ptrdiff_t>(at), one.end());
    }
  }
  Bytes ico = {0, 0, 1, 0, static_cast<std::uint8_t>(images.size()), 0};
  std::size_t offset = 6 + 16 * images.size();
  for (std::size_t i = 0; i < images.size(); ++i) {
    const raster::Bitmap& bmp = images[i].first;
    Bytes entry(16, 0);
    entry[0] = static_cast<std::uint8_t>(bmp.Width() & 0xff);  // 256 is written as 0
    entry[1] = static_cast<std::uint8_t>(bmp.Height() & 0xff);
    entry[4] = 1;
    entry[6] = 32;
    PutI32(entry, 8, static_cast<std::int32_t>(data[i].size()));
    PutI32(entry, 12, static_cast<std::int32_t>(offset));
    offset += data[i].size();
    ico.insert(ico.end(), entry.begin(), entry.end());
  }
  for (const Bytes& d : data) ico.insert(ico.end(), d.begin(), d.end());
  return ico;
}

TEST_F(PictureRulesTest, AnIconShowsItsLargestImage) {
  const raster::Bitmap i16(16, 16, 0xffff0000u), i32(32, 32, 0xff00ff00u), i256(256, 256, 0xff0000ffu);
  const std::string png = Path("entry.png");
  struct Case {
    const char* name;
    std::vector<std::pair<raster::Bitmap, bool>> images;
  } cases[] = {
      {"dib.ico", {{i16, false}, {i32, false}, {i256, false}}},
      {"png256.ico", {{i16, false}, {i256, true}, {i32, false}}},
      {"first.ico", {{i256, true}, {i16, false}, {i32, false}}},
  };
  for (const Case& c : cases) {
    const raster::Bitmap got = LoadPicture(Write(c.name, IconOf(c.images, png)));
    ASSERT_EQ(got.Width(), 256) << c.name;
    ASSERT_EQ(got.Height(), 256) << c.name;
    EXPECT_EQ(got.At(100, 100), 0xff0000ffu) << c.name;
  }
  // A damaged PNG image is refused with our message before libpng sees it.
  Bytes damaged = IconOf({{i16, false}, {i256, true}}, png);
  damaged[damaged.size() - 30] ^= 0x55;
  try {
    LoadPicture(Write("damaged.ico", damaged));
    ADD_FAILURE() << "the damaged icon was decoded";
  } catch (const PictureError& e) {
    EXPECT_NE(std::string(e.what()).find("checksum"), std::string::npos) << e.what();
  }
}

// A 4-bit icon image of one colour (palette entry 0), fully opaque: header,
// 16 colours, the pixels and the AND mask, as icon editors write them.
Bytes FourBitIconImage(int side, raster::COLORREF color) {
  Bytes b(40, 0);
  PutI32(b, 0, 40);
  PutI32(b, 4, side);
  PutI32(b, 8, 2 * side);  // the pixels and the mask
  b[12] = 1;
  b[14] = 4;
  for (int i = 0; i < 16; ++i) {
    const raster::COLORREF c = i == 0 ? color : 0;
    b.insert(b.end(), {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                       static_cast<std::uint8_t>(c), 0});
  }
  const int pixelRow = (side * 4 + 31) / 32 * 4, maskRow = (side + 31) / 32 * 4;
  b.insert(b.end(), static_cast<std::size_t>(pixelRow * side + maskRow * side), 0);
  return b;
}

TEST_F(PictureRulesTest, AmongIconImagesOfOneSizeTheDeepestWinsWhenTheDirectorySaysNoDepth) {
  // Many icons in the wild give 0 as the depth in their directory; only
  // each image's own header tells 4-bit from 32-bit then.
  const Bytes rich = [] {
    const Bytes one = IcoFile(raster::Bitmap(32, 32, 0xff00ff00u));
    return Bytes(one.begin() + GetI32(one, 18), one.end());
  }();
  const Bytes poor = FourBitIconImage(32, raster::RGB(255, 0, 0));
  for (const bool richFirst : {false, true}) {
    SCOPED_TRACE(richFirst ? "32-bit first" : "4-bit first");
    const std::pair<const Bytes*, int> richEntry{&rich, 0}, poorEntry{&poor, 16};  // the colour byte
    const std::vector<std::pair<const Bytes*, int>> images = {richFirst ? richEntry : poorEntry,
                                                              richFirst ? poorEntry : richEntry};
    Bytes ico = {0, 0, 1, 0, 2, 0};
    std::size_t offset = 6 + 16 * images.size();
    for (const auto& [data, colours] : images) {
      Bytes entry(16, 0);
      entry[0] = entry[1] = 32;
      entry[2] = static_cast<std::uint8_t>(colours);
      entry[4] = 1;  // planes; the depth at entry[6] stays 0
      PutI32(entry, 8, static_cast<std::int32_t>(data->size()));
      PutI32(entry, 12, static_cast<std::int32_t>(offset));
      offset += data->size();
      ico.insert(ico.end(), entry.begin(), entry.end());
    }
    for (const auto& [data, colours] : images) ico.insert(ico.end(), data->begin(), data->end());
    const raster::Bitmap got = LoadPicture(Write("depth.ico", ico));
    ASSERT_EQ(got.Width(), 32);
    EXPECT_EQ(got.At(16, 16), 0xff00ff00u) << "the 32-bit image";
  }
}

// An uncompressed-looking RLE8 bitmap: every row a run of pixels and an end
// of line, then the end of the bitmap.
Bytes RleBmp(int w, int h) {
  Bytes b = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0, 40, 0, 0, 0};
  Bytes info(36, 0);
  PutI32(info, 0, w);
  PutI32(info, 4, h);
  info[8] = 1;
  info[10] = 8;
  PutI32(info, 12, 1);
  PutI32(info, 28, 2);
  b.insert(b.end(), info.begin(), info.end());
  b.insert(b.end(), {0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0});
  for (int y = 0; y < h; ++y)
    b.insert(b.end(), {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(y & 1), 0, 0});
  b.insert(b.end(), {0, 1});
  return b;
}

// Where a JPEG's pixel data begins: after its first scan header.
std::size_t ScanStart(const Bytes& jpeg) {
  for (std::size_t i = 2; i + 3 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xff && jpeg[i + 1] == 0xda) return i + 2 + (jpeg[i + 2] << 8 | jpeg[i + 3]);
  }
  return jpeg.size();
}

Bytes Cut(Bytes b, std::size_t keep) {
  b.resize(keep);
  return b;
}

Bytes RgbaPng(const raster::Bitmap& bmp);

// libjpeg names the row where a JPEG's data ends; the Windows imaging
// component only refuses the picture.
#ifdef _WIN32
constexpr const char* kJpegEndsEarly = "not a readable picture";
#else
constexpr const char* kJpegEndsEarly = "data ends at row";
#endif

TEST_F(PictureRulesTest, DataThatEndsBeforeTheLastRowIsRefusedAndSaysWhere) {
  const raster::Bitmap pattern = TestPattern(64, 64);
  const Bytes gif = GifFile(pattern), bmp = BmpFile(pattern), rle = RleBmp(40, 40), jpeg = JpegFile(pattern);
  const Bytes png = RgbaPng(pattern);
  struct Case {
    const char* name;
    Bytes whole;
    std::size_t keep;
    const char* says;
  } cases[] = {
      {"half.gif", gif, gif.size() / 2, "GIF data ends at row"},
      {"half.bmp", bmp, bmp.size() / 2, "BMP data ends at row 31 of 64"},
      {"half-rle.bmp", rle, 62 + 20 * 4, "RLE BMP data ends at row 20 of 40"},
      {"half.jpg", jpeg, (ScanStart(jpeg) + jpeg.size()) / 2, kJpegEndsEarly},
      {"half.png", png, png.size() / 2, "PNG data ends before its last row"},
      {"no-end.png", png, png.size() - 12, "PNG data ends before its last row"},
  };
  for (const Case& c : cases) {
    // The whole file decodes; cut short, it is refused with the row.
    EXPECT_NO_THROW(LoadPicture(Write(std::string("whole-") + c.name, c.whole))) << c.name;
    try {
      LoadPicture(Write(c.name, Cut(c.whole, c.keep)));
      ADD_FAILURE() << c.name << " was decoded";
    } catch (const PictureError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.name << ": " << e.what();
    }
  }
}

#ifndef _WIN32
// A thumbnail decodes the JPEG at a fraction of its size; the row it names
// must still be one of the picture's own, the row a full decode names.
TEST_F(PictureRulesTest, ACutJpegNamesThePicturesOwnRowAtEveryScale) {
  const Bytes whole = JpegFile(TestPattern(96, 1200));
  const std::string cut = Write("cut.jpg", Cut(whole, (ScanStart(whole) + whole.size()) / 2));
  auto refusal = [&](pictures::SizeHint hint) {
    try {
      LoadPicture(cut, hint);
    } catch (const PictureError& e) {
      return std::string(e.what());
    }
    return std::string("decoded");
  };
  const std::string full = refusal({});
  ASSERT_NE(full.find("data ends at row"), std::string::npos) << full;
  EXPECT_NE(full.find(" of 1200)"), std::string::npos) << full;
  for (const pictures::SizeHint hint : {pictures::SizeHint{12, 150}, pictures::SizeHint{24, 300},
                                        pictures::SizeHint{60, 750}, pictures::SizeHint{84, 1050}}) {
    EXPECT_EQ(refusal(hint), full) << hint.width << "x" << hint.height;
  }
}

// libjpeg's warnings; Wine's imaging component refuses these files.
TEST_F(PictureRulesTest, JpegWarningsThatLoseNothingDecodeAsTheCompleteFile) {
  const Bytes whole = JpegFile(TestPattern(48, 40));
  const raster::Bitmap complete = LoadPicture(Write("whole.jpg", whole));
  Bytes noEnd = whole;
  ASSERT_EQ(noEnd[noEnd.size() - 2], 0xff);
  ASSERT_EQ(noEnd[noEnd.size() - 1], 0xd9);
  noEnd.resize(noEnd.size() - 2);
  Bytes stray = whole;
  for (std::size_t i = 2; i + 1 < stray.size(); ++i) {
    if (stray[i] == 0xff && stray[i + 1] == 0xda) {  // a stray byte before the scan
      stray.insert(stray.begin() + static_cast<std::ptrdiff_t>(i), 0x00);
      break;
    }
  }
  ASSERT_EQ(stray.size(), whole.size() + 1);
  for (const auto& [name, bytes] : {std::pair{"noend.jpg", noEnd}, std::pair{"stray.jpg", stray}}) {
    EXPECT_TRUE(LoadPicture(Write(name, bytes)) == complete) << name;
  }
}
#endif

TEST_F(PictureRulesTest, AMisnamedFileSaysWhatItLooksLike) {
  std::string error;
  ASSERT_TRUE(pictures::SaveImageFile(TestPattern(8, 8), Path("real.png"), &error)) << error;
  const Bytes png = ReadBytes(Path("real.png"));
  struct Case {
    const char* name;
    Bytes bytes;
    const char* says;
  } cases[] = {
      {"png.bmp", png, "a PNG file named .bmp"},
      {"jpeg.gif", JpegFile(TestPattern(8, 8)), "a JPEG file named .gif"},
      {"gif.jpg", GifFile(TestPattern(8, 8)), "a GIF file named .jpeg"},
      {"bmp.ico", BmpFile(TestPattern(8, 8)), "a BMP file named .ico"},
      {"bmp.png", BmpFile(TestPattern(8, 8)), "a BMP file named .png"},
      {"text.gif", {'h', 'e', 'l', 'l', 'o'}, "not a GIF file"},
  };
  for (const Case& c : cases) {
    try {
      LoadPicture(Write(c.name, c.bytes));
      ADD_FAILURE() << c.name << " was decoded";
    } catch (const PictureError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.name << ": " << e.what();
    }
  }
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t n) {
  std::uint32_t crc = 0xffffffffu;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xedb88320u ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

void PutBigEndian(Bytes& b, std::uint32_t v) {
  for (int shift : {24, 16, 8, 0}) b.push_back(static_cast<std::uint8_t>(v >> shift));
}

// An RGBA PNG of bmp whose masked-out pixels have alpha 0 and whose others
// have alpha 200; the zlib stream uses stored blocks, so no compressor is
// needed.
Bytes RgbaPng(const raster::Bitmap& bmp) {
  Bytes raw;
  for (int y = 0; y < bmp.Height(); ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < bmp.Width(); ++x) {
      const raster::Pixel p = bmp.At(x, y);
      raw.insert(raw.end(),
                 {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                  static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(bmp.Opaque(x, y) ? 200 : 0)});
    }
  }
  Bytes zlib = {0x78,
                0x01,
                0x01,
                static_cast<std::uint8_t>(raw.size()),
                static_cast<std::uint8_t>(raw.size() >> 8),
                static_cast<std::uint8_t>(~raw.size()),
                static_cast<std::uint8_t>(~raw.size() >> 8)};
  zlib.insert(zlib.end(), raw.begin(), raw.end());
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t c : raw) a = (a + c) % 65521, b = (b + a) % 65521;
  PutBigEndian(zlib, b << 16 | a);
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  auto chunk = [&](const char* type, const Bytes& data) {
    PutBigEndian(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    PutBigEndian(png, Crc32(png.data() + start, png.size() - start));
  };
  Bytes header;
  PutBigEndian(header, static_cast<std::uint32_t>(bmp.Width()));
  PutBigEndian(header, static_cast<std::uint32_t>(bmp.Height()));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA
  chunk("IHDR", header);
  chunk("IDAT", zlib);
  chunk("IEND", {});
  return png;
}

TEST_F(PictureRulesTest, PngAndTheOtherJpegNamesArePictures) {
  raster::Bitmap pattern = TestPattern(12, 10);
  pattern.EnableMask();
  pattern.SetOpaque(2, 3, false);
  const raster::Bitmap png = LoadPicture(Write("t.png", RgbaPng(pattern)));
  ASSERT_TRUE(png.HasMask());
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 12; ++x) {
      EXPECT_EQ(png.Opaque(x, y), pattern.Opaque(x, y)) << x << "," << y;
      if (pattern.Opaque(x, y)) {
        EXPECT_EQ(png.At(x, y), pattern.At(x, y)) << x << "," << y;
      }
    }
  }
  for (const char* name : {"a.jpe", "b.JFIF"}) {
    EXPECT_EQ(LoadPicture(Write(name, JpegFile(pattern))).Width(), 12) << name;
  }
}

#ifndef _WIN32
// The most memory a child process gained while loading path, in MB; -1 when
// it decoded.
long PeakGrowthLoading(const std::string& path) {
  const pid_t child = ::fork();
  if (child == 0) {
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    bool refused = false;
    try {
      LoadPicture(path);
    } catch (const PictureError&) {
      refused = true;
    }
    ::getrusage(RUSAGE_SELF, &after);
    const long growth = (after.ru_maxrss - before.ru_maxrss) / 1024;
    ::_exit(refused ? static_cast<int>(std::min(growth, 250L)) : 255);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
  return WEXITSTATUS(status);
}
#endif

TEST_F(PictureRulesTest, TinyFilesDeclaringHugePicturesAreRefusedBeforeAllocating) {
  // A 29-byte GIF with an 8192 x 8192 screen and frame, one code of data.
  const Bytes gif = {'G', 'I', 'F', '8', '9',  'a', 0,    0x20, 0, 0x20, 0,    0,    0, ',', 0,
                     0,   0,   0,   0,   0x20, 0,   0x20, 0,    2, 2,    0x4c, 0x01, 0, ';'};
  // The same screen with a one-pixel frame.
  Bytes smallFrame = gif;
  smallFrame[18] = 1, smallFrame[19] = 0, smallFrame[20] = 1, smallFrame[21] = 0;
  // A 64-byte RLE8 bitmap of 8192 x 8192 that ends at once.
  Bytes rle = RleBmp(1, 1);
  PutI32(rle, 18, 8192);
  PutI32(rle, 22, 8192);
  rle.resize(62);
  rle.insert(rle.end(), {0, 1});
  for (const auto& [name, bytes] :
       {std::pair{"bomb.gif", gif}, std::pair{"frame.gif", smallFrame}, std::pair{"bomb.bmp", rle}}) {
#ifdef _WIN32
    // Without fork there is no child whose peak to measure; the refusal is
    // what is checked here.
    EXPECT_THROW(LoadPicture(Write(name, bytes)), PictureError) << name;
#else
    const long growth = PeakGrowthLoading(Write(name, bytes));
    ASSERT_GE(growth, 0) << name << " was decoded";
    EXPECT_LT(growth, 16) << name << " grew the process by " << growth << " MB";
    std::printf("%s (%zu bytes): refused, peak grew by %ld MB\n", name, bytes.size(), growth);
#endif
  }
}

}  // namespace
}  // namespace slidesaver::testing
