// The photo conversion's glue around each library, fed with files Debian's
// own encoders made: every format upright with its colours in place, turned
// once, high bit depths brought to 8 bits, transparency kept as PNG, large
// pictures scaled down to the players' budget, and bad files refused with
// the library's reason.
#include "tools/common/photos/photos.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <filesystem>
#include <fstream>

#include "platform/pictures/picture.h"
#include "tests/package/fixtures.h"
#include "tests/tools/common/photo_inputs.h"

namespace slidesaver::testing {
namespace {

using Commands = std::vector<std::vector<std::string>>;

// One format case: the file is made by make from 64x48 quadrants, and width, height and quadrants
// are what LoadPhoto must give once the picture is turned upright.
struct PhotoCase {
  const char* label;
  const char* file;
  Commands make;
  const char* extension;  // of the stored picture
  int width, height;      // upright
  raster::Pixel quadrants[4];
};

// The quadrants turned a quarter clockwise (EXIF 6) and anti-clockwise (irot 1).
constexpr raster::Pixel kUpright[4] = {kRed, kGreen, kBlue, kWhite};
// Turning clockwise makes the left column, read bottom to top, the top row (blue, red), and the
// right column the bottom row (white, green). 64x48 becomes 48x64.
constexpr raster::Pixel kClockwise[4] = {kBlue, kRed, kWhite, kGreen};
// Anti-clockwise makes the right column, read top to bottom, the top row (green, white), and the
// left column the bottom row (red, blue).
constexpr raster::Pixel kAntiClockwise[4] = {kGreen, kWhite, kRed, kBlue};

const std::vector<std::string> kHeifEnc = {"heif-enc", "-q", "90", "%png", "-o", "%out"};
const std::vector<std::string> kAvifEnc = {"avifenc", "-s", "10", "--min", "0", "--max", "8", "%png", "%out"};
// -n makes exiftool take the number as the tag's raw value, and -overwrite_original edits %out in
// place.
std::vector<std::string> Exif(const char* orientation) {
  return {"exiftool", "-q", "-overwrite_original", "-n", std::string("-Orientation=") + orientation, "%out"};
}

// File names mix letter case in their extensions (.HEIC, .WebP, .AVIF, .TIFF). Only webp_alpha has
// transparency, and it alone is expected to be stored as .png.
const PhotoCase kCases[] = {
    {"heic", "IMG_0001.HEIC", {kHeifEnc}, ".jpg", 64, 48, {kRed, kGreen, kBlue, kWhite}},
    {"heic_exif_6", "IMG_0002.heic", {kHeifEnc, Exif("6")}, ".jpg", 48, 64, {kBlue, kRed, kWhite, kGreen}},
    {"webp",
     "web.WebP",
     {{"cwebp", "-quiet", "-q", "90", "%png", "-o", "%out"}},
     ".jpg",
     64,
     48,
     {kRed, kGreen, kBlue, kWhite}},
    {"webp_alpha",
     "cut.webp",
     {{"cwebp", "-quiet", "-q", "90", "-exact", "%apng", "-o", "%out"}},
     ".png",
     64,
     48,
     {kRed, kGreen, kBlue, kClear}},
    {"avif", "a.avif", {kAvifEnc}, ".jpg", 64, 48, {kRed, kGreen, kBlue, kWhite}},
    {"avif_10_bit",
     "deep.AVIF",
     {{"avifenc", "-s", "10", "-d", "10", "--min", "0", "--max", "8", "%png", "%out"}},
     ".jpg",
     64,
     48,
     {kRed, kGreen, kBlue, kWhite}},
    // Its own rotation wins over the EXIF tag beside it: turned once.
    {"avif_irot_and_exif_6",
     "turned.avif",
     {{"avifenc", "-s", "10", "--min", "0", "--max", "8", "--irot", "1", "%png", "%out"}, Exif("6")},
     ".jpg",
     48,
     64,
     {kGreen, kWhite, kRed, kBlue}},
    {"tiff_lzw_predictor",
     "scan.tif",
     {{"ppm2tiff", "%ppm", "%tmp"}, {"tiffcp", "-c", "lzw:2", "%tmp", "%out"}},
     ".jpg",
     64,
     48,
     {kRed, kGreen, kBlue, kWhite}},
    {"tiff_16_bit",
     "deep.TIFF",
     {{"raw2tiff", "-w", "64", "-l", "48", "-b", "3", "-d", "short", "-p", "rgb", "%raw16", "%out"}},
     ".jpg",
     64,
     48,
     {kRed, kGreen, kBlue, kWhite}},
    {"tiff_orientation_8",
     "side.tiff",
     {{"ppm2tiff", "-c", "zip", "%ppm", "%out"}, {"tiffset", "-s", "274", "8", "%out"}},
     ".jpg",
     48,
     64,
     {kGreen, kWhite, kRed, kBlue}},
};

class PhotoConversionTest : public SandboxTest, public ::testing::WithParamInterface<PhotoCase> {};

TEST_P(PhotoConversionTest, ComesOutUprightInItsColours) {
  const PhotoCase& c = GetParam();
  // Every case starts from a 64x48 picture. Its expected size differs only where an orientation
  // turns it to 48x64.
  ASSERT_EQ(MakePhoto(root_, c.file, 64, 48, c.make), "");
  const std::string path = Path(c.file);
  const photos::Photo photo = photos::LoadPhoto(path);
  EXPECT_EQ(photo.Pixels.Width(), c.width);
  EXPECT_EQ(photo.Pixels.Height(), c.height);
  EXPECT_EQ(QuadrantsDiffer(photo.Pixels, c.quadrants), "");
  // Transparent must be true exactly for the cases stored as PNG.
  EXPECT_EQ(photo.Transparent, std::string(c.extension) == ".png");

  // The stored picture decoded back as the player decodes it.
  const photos::Converted converted = photos::Convert(photo);
  ASSERT_EQ(converted.Extension, c.extension);
  EXPECT_EQ(converted.Width, c.width);
  EXPECT_EQ(converted.Height, c.height);
  const std::string stored = Path(std::string("stored") + c.extension);
  WriteBytes(stored, Bytes(converted.Bytes.begin(), converted.Bytes.end()));
  const raster::Bitmap back = pictures::LoadPicture(stored);
  ASSERT_EQ(back.Width(), c.width);
  ASSERT_EQ(back.Height(), c.height);
  raster::Pixel opaque[4];
  // Alpha is forced to 0xff because the JPEG branch compares against a picture without
  // transparency.
  for (int q = 0; q < 4; ++q) opaque[q] = c.quadrants[q] | 0xff000000u;
  if (converted.Extension == ".png") {
    // Colour type 6: every pixel's alpha stored.
    ASSERT_GT(converted.Bytes.size(), 26u);
    // A PNG has an 8-byte signature, then the IHDR length (4), type (4), width (4), height (4) and
    // bit depth (1), so byte 25 is the colour type. The size check above keeps that index in
    // range.
    EXPECT_EQ(converted.Bytes[25], 6);
  } else {
    EXPECT_EQ(QuadrantsDiffer(back, opaque), "");
    // No EXIF segment (APP1) that could turn it again.
    const std::string bytes(converted.Bytes.begin(), converted.Bytes.end());
    EXPECT_EQ(bytes.find("Exif"), std::string::npos);
  }
  const std::string line = photos::ConversionLine(path, converted);
  const std::string stem = std::filesystem::path(c.file).stem().string();
  // The stem keeps the name's own case, so "deep.AVIF" is expected as "deep.AVIF → deep.jpg,
  // 64x48".
  EXPECT_EQ(line, std::string(c.file) + " \u2192 " + stem + c.extension + ", " + std::to_string(c.width) +
                      "x" + std::to_string(c.height));
}

// Each instance is named by its label, so labels must be valid gtest names made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, PhotoConversionTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

struct BadCase {
  const char* label;
  const char* file;
  Commands make;
  int keepBytes;       // > 0: the file cut to this many bytes
  const char* reason;  // in the message
};

// Cases with no commands get a text file under a picture's name. In the bomb, TIFF tags 256 and
// 257 (width and length) declare 30000x30000, that is 900 million pixels, over data for only
// 64x48.
const BadCase kBadCases[] = {
    {"truncated_heic", "cut.heic", {kHeifEnc}, 0, "libheif: "},
    {"text_named_webp", "notes.webp", {}, 0, "libwebp: "},
    {"text_named_heic", "notes.heic", {}, 0, "libheif: "},
    {"text_named_avif", "notes.avif", {}, 0, "libavif: "},
    {"text_named_tiff", "notes.tif", {}, 0, "libtiff: "},
    {"truncated_webp", "cut.webp", {{"cwebp", "-quiet", "%png", "-o", "%out"}}, 0, "libwebp: "},
    {"truncated_tiff", "cut.tiff", {{"ppm2tiff", "%ppm", "%out"}}, 0, "libtiff: "},
    // A decompression bomb: the header's size is refused before decoding.
    {"tiff_declaring_30000x30000",
     "bomb.tif",
     {{"ppm2tiff", "%ppm", "%out"},
      {"tiffset", "-s", "256", "30000", "%out"},
      {"tiffset", "-s", "257", "30000", "%out"}},
     0,
     "declares 30000x30000 pixels"},
};

class BadPhotoTest : public SandboxTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadPhotoTest, IsRefusedWithTheReason) {
  const BadCase& c = GetParam();
  const std::string path = Path(c.file);
  if (c.make.empty()) {
    WriteBytes(path, std::string("These are notes, not a picture.\n"));
  } else {
    ASSERT_EQ(MakePhoto(root_, c.file, 64, 48, c.make), "");
    // A label beginning "truncated" cuts the made file to two thirds of its size, for example 900
    // bytes down to 600.
    if (std::string(c.label).rfind("truncated", 0) == 0) {
      const Bytes whole = ReadBytes(path);
      WriteBytes(path,
                 Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * 2 / 3)));
    }
  }
  try {
    // Conversion must throw PictureError. Any other exception type fails the test through gtest
    // instead of this catch.
    photos::ConvertPhoto(path);
    FAIL() << "converted";
  } catch (const pictures::PictureError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    // The reason must name the library and fit on one line.
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, BadPhotoTest, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A picture over the players' budget is scaled down to fit it, not refused.
// Written through libtiff row by row: a file of this size stays small.
TEST_F(SandboxTest, ALargePictureIsScaledDownToTheBudget) {
  // 9600 * 7200 = 69,120,000 pixels, in a 4:3 shape.
  const int w = 9600, h = 7200;  // 69 million pixels
  const std::string path = Path("huge.tif");
  {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 64);
    // Two rows are enough: row 0 holds the top quadrants' colours and row 1 the bottom ones. This
    // avoids holding a 69-million-pixel bitmap.
    const raster::Bitmap row = Quadrants(w, 2, {kRed, kGreen, kBlue, kWhite});
    std::vector<std::uint8_t> line(static_cast<std::size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const raster::Pixel p = row.At(x, y < h / 2 ? 0 : 1);
        // Unpacks R, G and B bytes from each 0xAARRGGBB pixel.
        line[x * 3] = p >> 16 & 0xff, line[x * 3 + 1] = p >> 8 & 0xff, line[x * 3 + 2] = p & 0xff;
      }
      // TIFFWriteScanline returns 1 on success. Rows are written in order, from 0 to h - 1.
      ASSERT_EQ(TIFFWriteScanline(tif, line.data(), static_cast<std::uint32_t>(y), 0), 1);
    }
    // Closing writes out the last strip and the directory, and must come before ConvertPhoto reads
    // the file.
    TIFFClose(tif);
  }
  const photos::Converted c = photos::ConvertPhoto(path);
  EXPECT_TRUE(c.Scaled());
  // The photo's own size stays recorded beside the scaled size.
  EXPECT_EQ(c.PhotoWidth, w);
  EXPECT_EQ(c.PhotoHeight, h);
  EXPECT_LE(std::int64_t{c.Width} * c.Height, pictures::kPixelBudget);
  // The scaled size must use at least 99% of the budget without going over it, and keep 4:3 within
  // 0.001.
  EXPECT_GT(std::int64_t{c.Width} * c.Height, pictures::kPixelBudget * 99 / 100);
  EXPECT_NEAR(static_cast<double>(c.Width) / c.Height, 4.0 / 3.0, 0.001);
  const std::string stored = Path("huge.jpg");
  WriteBytes(stored, Bytes(c.Bytes.begin(), c.Bytes.end()));
  const raster::Bitmap back = pictures::LoadPicture(stored, {c.Width / 8, c.Height / 8});
  // The same quarter points are checked on whatever size LoadPicture returns.
  EXPECT_EQ(QuadrantsDiffer(back, kUpright), "");
  EXPECT_EQ(photos::ConversionLine(path, c), "huge.tif \u2192 huge.jpg, " + std::to_string(c.Width) + "x" +
                                                 std::to_string(c.Height) +
                                                 ", scaled down from 9600x7200 to the players' limit of " +
                                                 std::to_string(pictures::kPixelBudget) + " pixels");
}

}  // namespace
}  // namespace slidesaver::testing
