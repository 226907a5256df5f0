// WMF and EMF pictures: files written by Inkscape decoded at their natural
// size with their shapes where they were drawn, records whose meaning is
// checked by the pixels they leave, and damaged or hostile files refused or
// drawn without harm.
#include "platform/pictures/qt/metafile.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/pictures/qt/metarecords.h"
#include "platform/pictures/picture.h"
#include "tests/package/fixtures.h"

namespace slidesaver::testing {
namespace {

using pictures::DecodeEmf;
using pictures::DecodeWmf;
using pictures::PictureError;
using enum pictures::metafile::EmfRecord;
using enum pictures::metafile::WmfFunction;

// Pixels are 0xAARRGGBB with full alpha in the top byte.
constexpr raster::Pixel kWhite = 0xffffffff, kRed = 0xffff0000, kBlue = 0xff0000ff, kGreen = 0xff00ff00,
                     kYellow = 0xffffff00, kBlack = 0xff000000;
// Colour references keep red in the low byte and blue in the third, the reverse of Pixel, so red
// here is 0x0000ff.
constexpr std::uint32_t kRedRef = 0x0000ff, kBlueRef = 0xff0000;

// Reads the Inkscape exports from the source tree, not the build tree.
std::string Fixture(const std::string& name) {
  return std::string(SLIDESAVER_SOURCE_DIR) + "/tests/platform/pictures/metafiles/" + name;
}

struct Probe {
  int x, y;
  raster::Pixel want;
};

// Each mismatching probe is reported on its own, with the colour got in hex.
void ExpectPixels(const raster::Bitmap& got, const std::vector<Probe>& probes, const std::string& what) {
  for (const Probe& p : probes) {
    EXPECT_EQ(got.At(p.x, p.y), p.want)
        << what << " at " << p.x << "," << p.y << std::hex << " got " << got.At(p.x, p.y);
  }
}

// A metafile built in code and what it should leave on a 96 x 48 picture.
struct DrawCase {
  const char* what;
  Bytes file;
  std::vector<Probe> probes;
};

// ASSERT leaves the whole function on a size mismatch, so the cases after a wrong-sized one are
// not checked.
void ExpectDrawn(const std::vector<DrawCase>& cases, raster::Bitmap (*decode)(std::span<const std::uint8_t>)) {
  for (const DrawCase& c : cases) {
    const raster::Bitmap got = decode(c.file);
    ASSERT_EQ(got.Width(), 96) << c.what;
    ASSERT_EQ(got.Height(), 48) << c.what;
    ExpectPixels(got, c.probes, c.what);
  }
}

// Little-endian, as both metafile formats store their numbers.
void Put16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, static_cast<std::uint16_t>(v));
  Put16(b, static_cast<std::uint16_t>(v >> 16));
}
// Keeps the float's bits unchanged so an XFORM's floats can travel in the int32 field list of
// Record.
std::int32_t FloatBits(float f) { return std::bit_cast<std::int32_t>(f); }

// A 2x2 24-bit DIB, rows bottom up as the file keeps them: red and yellow on
// top, blue and green below.
Bytes TwoByTwoDib() {
  // 40-byte header plus two 8-byte rows gives 56 bytes, which is what StretchDib's offsets and
  // sizes assume.
  Bytes b;
  // Header size 40, width 2, and a positive height 2, which marks the rows as stored bottom up.
  for (std::uint32_t v : {40u, 2u, 2u}) Put32(b, v);
  Put16(b, 1);
  Put16(b, 24);
  for (int i = 0; i < 6; ++i) Put32(b, 0);
  // Each row is two BGR pixels, 6 bytes, padded to 8; so 0xff,0,0 is blue.
  for (std::uint8_t v : {0xff, 0, 0, 0, 0xff, 0, 0, 0}) b.push_back(v);     // blue, green, pad
  for (std::uint8_t v : {0, 0, 0xff, 0, 0xff, 0xff, 0, 0}) b.push_back(v);  // red, yellow, pad
  return b;
}

// An EMF drawn at 96 dpi on a 96 dpi reference device, so that device units
// are picture pixels.
class EmfWriter {
 public:
  // Writes the 88-byte header record; the reference device of 960 x 960 pixels on 254 x 254 mm is
  // 96 dpi, matching the frame.
  EmfWriter(int width, int height, std::uint16_t handles = 4) {
    Bytes& b = bytes_;
    Put32(b, 1);
    Put32(b, 88);
    // The bounds are inclusive pixels, hence width - 1; the frame is in hundredths of a
    // millimetre, so a width of 96 gives 2540, one inch.
    for (int v : {0, 0, width - 1, height - 1, 0, 0, width * 2540 / 96, height * 2540 / 96}) Put32(b, v);
    Put32(b, 0x464D4520);
    Put32(b, 0x10000);
    Put32(b, 0);  // bytes, patched by Finish
    Put32(b, 0);  // records
    Put16(b, handles);
    Put16(b, 0);
    // Three zero fields, then the reference device's size in pixels and in millimetres, ending the
    // header at byte 88.
    for (int i = 0; i < 3; ++i) Put32(b, 0);
    for (int v : {960, 960, 254, 254}) Put32(b, v);
  }
  EmfWriter& Record(std::uint32_t type, const std::vector<std::int32_t>& fields, const Bytes& tail = {}) {
    // Record size in bytes: 8 for type and size, 4 per field, the tail rounded up to whole dwords;
    // StretchDib's 18 fields and 56-byte DIB give 8 + 72 + 56 = 136.
    const std::size_t size = 8 + 4 * fields.size() + (tail.size() + 3) / 4 * 4;
    Put32(bytes_, type);
    Put32(bytes_, static_cast<std::uint32_t>(size));
    for (std::int32_t f : fields) Put32(bytes_, static_cast<std::uint32_t>(f));
    bytes_.insert(bytes_.end(), tail.begin(), tail.end());
    while (bytes_.size() % 4) bytes_.push_back(0);
    ++records_;
    return *this;
  }
  Bytes Finish() {
    // The closing record of 20 bytes, whose last field repeats that size.
    Record(14, {0, 16, 20});
    // Patches the header's byte count at offset 48 and record count at 52; records_ already
    // includes the closing record, and + 1 adds the header.
    PutI32(bytes_, 48, static_cast<std::int32_t>(bytes_.size()));
    PutI32(bytes_, 52, records_ + 1);
    return bytes_;
  }

 private:
  Bytes bytes_;
  int records_ = 0;
};

constexpr std::int32_t kNullPen = static_cast<std::int32_t>(0x80000008u);

// A red brush and no pen, the usual start of a case.
EmfWriter RedFill(int w = 96, int h = 48) {
  EmfWriter e(w, h);
  e.Record(EMR_CREATEBRUSHINDIRECT, {1, 0, kRedRef, 0}).Record(EMR_SELECTOBJECT, {1});
  e.Record(EMR_SELECTOBJECT, {kNullPen});
  return e;
}

// STRETCHDIBITS of the 2x2 DIB at dest, the whole bitmap, SRCCOPY unless
// another raster operation is given.
EmfWriter& StretchDib(EmfWriter& e, int x, int y, int w, int h, std::int32_t rop = 0x00CC0020) {
  const Bytes dib = TwoByTwoDib();
  // Source 2 x 2 at (0, 0); the 80-byte record header puts the DIB header at 80 (40 bytes) and its
  // pixels at 120 (16 bytes), matching TwoByTwoDib's layout.
  return e.Record(EMR_STRETCHDIBITS, {0, 0, 0, 0, x, y, 0, 0, 2, 2, 80, 40, 120, 16, 0, rop, w, h}, dib);
}

TEST(MetafileTest, InkscapeDrawingsDecodeAtTheirSizeWithTheirShapes) {
  // drawing.svg exported by Inkscape; the SVG is 200 x 150 pixels.
  struct Case {
    const char* file;
    int width, height;
  } cases[] = {{"drawing.emf", 200, 151}, {"drawing.wmf", 200, 150}};
  for (const Case& c : cases) {
    pictures::PictureSize natural;
    const raster::Bitmap got = pictures::LoadPicture(Fixture(c.file), {}, &natural);
    ASSERT_EQ(got.Width(), c.width) << c.file;
    ASSERT_EQ(got.Height(), c.height) << c.file;
    EXPECT_EQ(natural.width, c.width);
    ExpectPixels(got,
                 {{40, 30, kRed},
                  {140, 35, kBlue},
                  {60, 120, 0xff00a000},
                  {135, 115, 0xffffa500},
                  {115, 85, kBlack},
                  {190, 5, kWhite},
                  {5, 100, kWhite},
                  // the embedded 8x8 PNG: yellow top left, magenta top right and bottom left
                  {165, 115, kYellow},
                  {187, 115, 0xffff00ff},
                  {165, 131, 0xffff00ff}},
                 c.file);
    // "Hello", converted to outlines by Inkscape, in navy.
    int navy = 0;
    // Outlined glyphs rasterise differently between decoders, so the text is checked by counting
    // navy pixels in its box rather than by probes.
    for (int y = 52; y < 68; ++y) {
      for (int x = 10; x < 60; ++x) navy += got.At(x, y) == 0xff000080;
    }
    EXPECT_GT(navy, 40) << c.file;
  }
}

TEST(MetafileTest, EmfRecordsDrawWhereTheirMappingSays) {
  std::vector<DrawCase> cases;
  {
    EmfWriter e = RedFill();
    // Window 960 x 480 onto viewport 96 x 48 divides by ten, so the rectangle 480 x 240 lands at
    // 0..48 x 0..24 pixels; (46, 22) is inside, (50, 26) outside.
    e.Record(EMR_SETMAPMODE, {8})
        .Record(EMR_SETWINDOWEXTEX, {960, 480})
        .Record(EMR_SETVIEWPORTEXTEX, {96, 48});
    e.Record(EMR_RECTANGLE, {0, 0, 480, 240});
    cases.push_back({"anisotropic window onto the viewport",
                     e.Finish(),
                     {{20, 10, kRed}, {46, 22, kRed}, {50, 26, kWhite}, {80, 40, kWhite}}});
  }
  {
    EmfWriter e = RedFill();
    // Isotropic mapping uses one scale for both axes, the smaller of 96/100 and 48/100, so the 100
    // x 100 square becomes 48 x 48 and (60, 20) stays white.
    e.Record(EMR_SETMAPMODE, {7})
        .Record(EMR_SETWINDOWEXTEX, {100, 100})
        .Record(EMR_SETVIEWPORTEXTEX, {96, 48});
    e.Record(EMR_RECTANGLE, {0, 0, 100, 100});
    cases.push_back({"isotropic keeps the aspect", e.Finish(), {{40, 20, kRed}, {60, 20, kWhite}}});
  }
  {
    EmfWriter e = RedFill();
    // Identity with x translated by 48, so the 20-unit square covers x 48..68.
    e.Record(EMR_SETWORLDTRANSFORM, {FloatBits(1), 0, 0, FloatBits(1), FloatBits(48), 0});
    e.Record(EMR_RECTANGLE, {0, 0, 20, 20});
    cases.push_back({"world transform", e.Finish(), {{55, 10, kRed}, {10, 10, kWhite}}});
  }
  for (int mode : {2, 3}) {
    // Left: translate, then scale by 2 (x from 20 to 40); right: scale,
    // then translate (x from 10 to 30).
    EmfWriter e = RedFill();
    e.Record(EMR_SETWORLDTRANSFORM, {FloatBits(2), 0, 0, FloatBits(2), 0, 0});
    e.Record(EMR_MODIFYWORLDTRANSFORM, {FloatBits(1), 0, 0, FloatBits(1), FloatBits(10), 0, mode});
    e.Record(EMR_RECTANGLE, {0, 0, 10, 10});
    cases.push_back(
        {mode == 2 ? "world transform multiplied on the left" : "world transform multiplied on the right",
         e.Finish(),
         mode == 2 ? std::vector<Probe>{{35, 10, kRed}, {15, 10, kWhite}}
                   : std::vector<Probe>{{15, 10, kRed}, {35, 10, kWhite}}});
  }
  {
    EmfWriter e = RedFill();
    // The blue brush is created and selected only between SaveDC and RestoreDC(-1); restoring the
    // last save brings back the red brush for the full-picture rectangle.
    e.Record(EMR_CREATEBRUSHINDIRECT, {2, 0, kBlueRef, 0}).Record(EMR_SAVEDC, {});
    e.Record(EMR_SELECTOBJECT, {2}).Record(EMR_RESTOREDC, {-1}).Record(EMR_RECTANGLE, {0, 0, 96, 48});
    cases.push_back({"RestoreDC brings back the brush", e.Finish(), {{48, 24, kRed}}});
  }
  {
    EmfWriter e = RedFill();
    // The triangle (0, 0), (96, 0), (0, 48) contains (10, 5) but not (80, 40).
    e.Record(EMR_BEGINPATH, {}).Record(EMR_MOVETOEX, {0, 0}).Record(EMR_LINETO, {96, 0});
    e.Record(EMR_LINETO, {0, 48}).Record(EMR_CLOSEFIGURE, {}).Record(EMR_ENDPATH, {});
    e.Record(EMR_FILLPATH, {0, 0, 96, 48});
    cases.push_back({"path bracket filled", e.Finish(), {{10, 5, kRed}, {80, 40, kWhite}}});
  }
  for (int fill : {1, 2}) {
    // Two squares in the same direction: alternate leaves the inner one
    // empty, winding fills it.
    EmfWriter e = RedFill();
    e.Record(EMR_SETPOLYFILLMODE, {fill});
    // Bounds, two polygons, eight points, four points each, then points packed as x | y << 16; 36
    // | 12 << 16 is (36, 12). The outer square spans 0..48, the inner 12..36, listed in the same
    // direction.
    e.Record(EMR_POLYPOLYGON16, {0, 0, 48, 48, 2, 8, 4, 4, 0 | 0 << 16, 48, 48 | 48 << 16, 48 << 16,
                                 12 | 12 << 16, 36 | 12 << 16, 36 | 36 << 16, 12 | 36 << 16});
    cases.push_back({fill == 1 ? "alternate fill" : "winding fill",
                     e.Finish(),
                     {{5, 5, kRed}, {24, 24, fill == 1 ? kWhite : kRed}, {70, 24, kWhite}}});
  }
  {
    EmfWriter e(96, 48);
    // The first stored row, blue and green, must end up at the bottom because the DIB is bottom
    // up.
    StretchDib(e, 0, 0, 96, 48);
    cases.push_back({"a bottom-up DIB stretched upright",
                     e.Finish(),
                     {{10, 10, kRed}, {80, 10, kYellow}, {10, 40, kBlue}, {80, 40, kGreen}}});
  }
  {
    // SRCINVERT over white: each colour's complement, still opaque.
    EmfWriter e(96, 48);
    StretchDib(e, 0, 0, 96, 48, 0x00660046);
    cases.push_back({"a DIB XORed onto the picture",
                     e.Finish(),
                     {{10, 10, 0xff00ffff}, {80, 10, 0xff0000ff}, {10, 40, kYellow}, {80, 40, 0xffff00ff}}});
  }
  {
    // 40 logical units = 4 pixels; a line along y = 24.
    EmfWriter e(96, 48);
    // Same tenfold mapping as the first case, so the logical line at y = 240 lands on pixel row
    // 24.
    e.Record(EMR_SETMAPMODE, {8})
        .Record(EMR_SETWINDOWEXTEX, {960, 480})
        .Record(EMR_SETVIEWPORTEXTEX, {96, 48});
    // Pen in slot 1, style 0, width 40, blue; the probes at 23 and 25 fall inside the four pixels
    // and 19 and 29 outside.
    e.Record(EMR_CREATEPEN, {1, 0, 40, 0, kBlueRef}).Record(EMR_SELECTOBJECT, {1});
    e.Record(EMR_MOVETOEX, {0, 240}).Record(EMR_LINETO, {960, 240});
    cases.push_back({"pen width in logical units",
                     e.Finish(),
                     {{48, 23, kBlue}, {48, 25, kBlue}, {48, 19, kWhite}, {48, 29, kWhite}}});
  }
  {
    EmfWriter e = RedFill();
    // The ellipse is inscribed in the picture, so the corners stay white.
    e.Record(EMR_ELLIPSE, {0, 0, 96, 48});
    cases.push_back({"ellipse", e.Finish(), {{48, 24, kRed}, {2, 2, kWhite}, {93, 45, kWhite}}});
  }
  {
    EmfWriter e = RedFill();
    // While the 0..48 clip is in force, the top rectangle fills only the left half; after
    // RestoreDC the clip is gone and the lower rectangle spans the full width.
    e.Record(EMR_SAVEDC, {})
        .Record(EMR_INTERSECTCLIPRECT, {0, 0, 48, 48})
        .Record(EMR_RECTANGLE, {0, 0, 96, 24});
    e.Record(EMR_RESTOREDC, {-1}).Record(EMR_RECTANGLE, {0, 30, 96, 48});
    cases.push_back(
        {"clip rectangle until RestoreDC", e.Finish(), {{10, 10, kRed}, {70, 10, kWhite}, {70, 40, kRed}}});
  }
  ExpectDrawn(cases, DecodeEmf);
}

// A placeable WMF whose bounding box is width x height twips.
class WmfWriter {
 public:
  // Writes the 22-byte placeable header and the 18-byte standard header, so records start at byte
  // 40; 1440 x 720 twips at 1440 per inch is one inch by half an inch, 96 x 48 pixels.
  WmfWriter(int width, int height, std::uint16_t objects = 4, std::uint16_t inch = 1440) {
    Put32(bytes_, 0x9AC6CDD7);
    Put16(bytes_, 0);
    for (int v : {0, 0, width, height}) Put16(bytes_, static_cast<std::uint16_t>(v));
    Put16(bytes_, inch);
    Put32(bytes_, 0);
    Put16(bytes_, 0);  // checksum, not looked at
    for (int v : {1, 9, 0x300}) Put16(bytes_, static_cast<std::uint16_t>(v));
    Put32(bytes_, 0);
    Put16(bytes_, objects);
    Put32(bytes_, 0);
    Put16(bytes_, 0);
  }
  WmfWriter& Record(std::uint16_t function, const std::vector<int>& words, const Bytes& tail = {}) {
    // Size in 16-bit words: 2 for the size, 1 for the function, one per word, the tail rounded up;
    // STRETCHDIB's 11 words and 56-byte DIB give 3 + 11 + 28 = 42.
    Put32(bytes_, static_cast<std::uint32_t>(3 + words.size() + (tail.size() + 1) / 2));
    Put16(bytes_, function);
    for (int w : words) Put16(bytes_, static_cast<std::uint16_t>(w));
    bytes_.insert(bytes_.end(), tail.begin(), tail.end());
    if (tail.size() % 2) bytes_.push_back(0);
    return *this;
  }
  Bytes Finish() {
    // The closing record is three words, six bytes, which wmfNoEnd cuts off.
    Record(0, {});
    return bytes_;
  }

 private:
  Bytes bytes_;
};

// Brush slot 0 of colour, a hollow pen in slot 1.
WmfWriter WmfFill(std::uint32_t colour) {
  WmfWriter w(1440, 720);
  // Style 0, then the colour reference split into its low and high words, then hatch 0.
  w.Record(META_CREATEBRUSHINDIRECT,
           {0, static_cast<int>(colour & 0xffff), static_cast<int>(colour >> 16), 0});
  // Objects take the lowest free slot, so the brush is slot 0 and the hollow pen slot 1.
  w.Record(META_SELECTOBJECT, {0})
      .Record(META_CREATEPENINDIRECT, {5, 0, 0, 0, 0})
      .Record(META_SELECTOBJECT, {1});
  return w;
}

TEST(MetafileTest, WmfRecordsDrawWhereTheirWindowSays) {
  std::vector<DrawCase> cases;
  {
    WmfWriter w = WmfFill(kRedRef);
    // 720 x 360 twips in the 1440 x 720 box is 48 x 24 pixels.
    w.Record(META_RECTANGLE, {360, 720, 0, 0});  // bottom, right, top, left
    cases.push_back({"bounding box at 96 dpi", w.Finish(), {{20, 10, kRed}, {60, 30, kWhite}}});
  }
  {
    WmfWriter w = WmfFill(kRedRef);
    // x from -720 to 720 and y from -360 to 360: (0, 0) is the centre.
    w.Record(META_SETWINDOWORG, {-360, -720}).Record(META_SETWINDOWEXT, {720, 1440});
    // Three points (0, 0), (720, 0), (0, 360) map to pixels (48, 24), (96, 24), (48, 48); at x =
    // 90 the hypotenuse is at y = 27, so (90, 46) is outside.
    w.Record(META_POLYGON, {3, 0, 0, 720, 0, 0, 360});
    cases.push_back(
        {"window origin and extent", w.Finish(), {{55, 30, kRed}, {90, 46, kWhite}, {20, 10, kWhite}}});
  }
  {
    // The brush is deleted and a blue one takes its slot.
    WmfWriter w = WmfFill(kRedRef);
    w.Record(META_DELETEOBJECT, {0})
        .Record(META_CREATEBRUSHINDIRECT, {0, 0, 0xff, 0})
        .Record(META_SELECTOBJECT, {0});
    w.Record(META_RECTANGLE, {720, 1440, 0, 0});
    cases.push_back({"a freed slot is taken again", w.Finish(), {{48, 24, kBlue}}});
  }
  {
    WmfWriter w(1440, 720);
    // rop, usage, source h, w, y, x, destination h, w, y, x
    w.Record(META_STRETCHDIB, {0x0020, 0x00CC, 0, 2, 2, 0, 0, 720, 1440, 0, 0}, TwoByTwoDib());
    cases.push_back({"a bottom-up DIB stretched upright",
                     w.Finish(),
                     {{10, 10, kRed}, {80, 10, kYellow}, {10, 40, kBlue}, {80, 40, kGreen}}});
  }
  ExpectDrawn(cases, DecodeWmf);
}

TEST(MetafileTest, DamagedAndHostileMetafilesAreRefused) {
  Bytes inkscapeEmf = ReadBytes(Fixture("drawing.emf"));
  Bytes inkscapeWmf = ReadBytes(Fixture("drawing.wmf"));
  Bytes halfEmf(inkscapeEmf.begin(),
                inkscapeEmf.begin() + static_cast<std::ptrdiff_t>(inkscapeEmf.size() / 2));
  Bytes halfWmf(inkscapeWmf.begin(),
                inkscapeWmf.begin() + static_cast<std::ptrdiff_t>(inkscapeWmf.size() / 2));
  Bytes zeroSize = RedFill().Finish();
  // Offset 88 + 4 is the size field of the first record after the header.
  PutI32(zeroSize, 88 + 4, 0);  // the first record's size
  Bytes beyondFile = RedFill().Finish();
  // 1 << 20 is the 1048576 the expected message names.
  PutI32(beyondFile, 88 + 4, 1 << 20);
  Bytes hugeFrame = EmfWriter(96, 48).Finish();
  // Frame right and bottom at offsets 32 and 36: 100000000 hundredths of a millimetre is a
  // kilometre.
  PutI32(hugeFrame, 32, 100000000);
  PutI32(hugeFrame, 36, 100000000);
  Bytes hugeDib = [] {
    EmfWriter e(96, 48);
    Bytes dib = TwoByTwoDib();
    // Width and height at offsets 4 and 8 claim 100000 x 100000 pixels while the data stays 16
    // bytes.
    PutI32(dib, 4, 100000);
    PutI32(dib, 8, 100000);
    e.Record(EMR_STRETCHDIBITS, {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 80, 40, 120, 16, 0, 0x00CC0020, 96, 48}, dib);
    return e.Finish();
  }();
  Bytes manyRecords = [] {
    EmfWriter e(96, 48);
    // One more than 2^20 records, plus the header and closing record.
    for (std::size_t i = 0; i < (1u << 20) + 1; ++i) e.Record(EMR_SETPOLYFILLMODE, {1});
    return e.Finish();
  }();
  Bytes overdrawn = [] {
    EmfWriter e = RedFill();
    // 40000 fills of 96 x 48 pixels are 184320000 pixel writes for a tiny file.
    for (int i = 0; i < 40000; ++i) e.Record(EMR_RECTANGLE, {0, 0, 96, 48});
    return e.Finish();
  }();

  WmfWriter zeroWmf = WmfFill(kRedRef);
  Bytes wmfZeroRecord = zeroWmf.Finish();
  // Offset 40 is the first record's size field, right after the two headers.
  PutI32(wmfZeroRecord, 40, 0);
  Bytes wmfNoInch = WmfWriter(1440, 720, 4, 0).Finish();
  // 32000 twips at 1 unit per inch is 32000 inches.
  Bytes wmfHuge = WmfWriter(32000, 32000, 4, 1).Finish();
  Bytes wmfNoEnd = WmfFill(kRedRef).Finish();
  wmfNoEnd.resize(wmfNoEnd.size() - 6);
  Bytes wmfDibHeaderBeyond = [] {
    WmfWriter w(1440, 720);
    Bytes dib = TwoByTwoDib();
    // The header size field claims 1000 bytes inside a record that holds 56.
    PutI32(dib, 0, 1000);
    w.Record(META_STRETCHDIB, {0x0020, 0x00CC, 0, 2, 2, 0, 0, 720, 1440, 0, 0}, dib);
    return w.Finish();
  }();

  // In the handmade EMF cases, the polygon claims 2^31 - 1 points; the polypolygon's one count of
  // 50 exceeds its total of 1; the DIB header offset 5000 lies outside its record; and a bits size
  // of 8 holds only one of the two 8-byte rows.
  struct Case {
    const char* what;
    const char* says;  // part of the message
    Bytes file;
    bool emf;
  } cases[] = {
      {"EMF cut in half", "cut short", halfEmf, true},
      {"EMF record of size 0", "a record of 0 bytes", zeroSize, true},
      {"EMF record beyond the file", "a record of 1048576", beyondFile, true},
      {"EMF polygon of 2^31 points", "beyond the record",
       EmfWriter(96, 48).Record(EMR_POLYGON16, {0, 0, 9, 9, 0x7fffffff, 0}).Finish(), true},
      {"EMF polypolygon counts beyond its points", "polygon counts",
       EmfWriter(96, 48).Record(EMR_POLYPOLYGON16, {0, 0, 9, 9, 1, 1, 50, 0}).Finish(), true},
      {"EMF select beyond the object table", "object table",
       EmfWriter(96, 48, 4).Record(EMR_SELECTOBJECT, {500}).Finish(), true},
      {"EMF create beyond the object table", "object table",
       EmfWriter(96, 48, 4).Record(EMR_CREATEBRUSHINDIRECT, {9, 0, 0, 0}).Finish(), true},
      {"EMF frame of a kilometre", "budget", hugeFrame, true},
      {"EMF DIB header outside its record", "beyond the record",
       EmfWriter(96, 48)
           .Record(EMR_STRETCHDIBITS, {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 5000, 40, 120, 16, 0, 0, 9, 9})
           .Finish(),
       true},
      {"EMF DIB rows cut short", "rows are cut short",
       EmfWriter(96, 48)
           .Record(EMR_STRETCHDIBITS, {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 80, 40, 120, 8, 0, 0x00CC0020, 9, 9},
                   TwoByTwoDib())
           .Finish(),
       true},
      {"EMF DIB beyond the pixel budget", "bitmap in the metafile is larger", hugeDib, true},
      {"EMF of more than a million records", "too many records", manyRecords, true},
      {"EMF filling the picture 40000 times", "more drawing", overdrawn, true},
      {"not an EMF", "not an EMF", Bytes(200, 1), true},
      {"WMF cut in half", "a record of", halfWmf, false},
      {"WMF record of size 0", "a record of 0 bytes", wmfZeroRecord, false},
      {"WMF without its last record", "without its last record", wmfNoEnd, false},
      {"WMF polygon of 65535 points", "beyond the record",
       WmfWriter(1440, 720).Record(META_POLYGON, {0xffff, 0, 0}).Finish(), false},
      {"WMF select beyond the object table", "object table",
       WmfWriter(1440, 720, 2).Record(META_SELECTOBJECT, {7}).Finish(), false},
      {"WMF more objects than its table", "more objects",
       WmfWriter(1440, 720, 1)
           .Record(META_CREATEBRUSHINDIRECT, {0, 0, 0, 0})
           .Record(META_CREATEBRUSHINDIRECT, {0, 0, 0, 0})
           .Finish(),
       false},
      {"WMF without units per inch", "units per inch", wmfNoInch, false},
      {"WMF of 32000 inches", "budget", wmfHuge, false},
      {"WMF DIB header beyond its record", "bitmap header longer", wmfDibHeaderBeyond, false},
      {"not a WMF", "not a WMF", Bytes(200, 1), false},
  };
  for (const Case& c : cases) {
    try {
      // The bitmap is discarded; only whether it throws and what it says matter.
      c.emf ? DecodeEmf(c.file) : DecodeWmf(c.file);
      ADD_FAILURE() << c.what << " was decoded";
    } catch (const PictureError& e) {
      // A substring match on the message, so the wording around `says` may change.
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

TEST(MetafileTest, NonsenseThatHarmsNothingIsDrawnAroundNotRefused) {
  struct Case {
    const char* what;
    Bytes file;
  } cases[] = {
      {"a world transform of NaN",
       RedFill()
           .Record(EMR_SETWORLDTRANSFORM, {FloatBits(std::nanf("")), 0, 0, FloatBits(1), 0, 0})
           .Record(EMR_RECTANGLE, {0, 0, 96, 48})
           .Finish()},
      {"RestoreDC with nothing saved",
       RedFill().Record(EMR_RESTOREDC, {-5}).Record(EMR_RESTOREDC, {3}).Finish()},
      {"an unknown record", RedFill().Record(9999, {1, 2, 3}).Finish()},
      {"a window extent of zero", RedFill()
                                      .Record(EMR_SETMAPMODE, {8})
                                      .Record(EMR_SETWINDOWEXTEX, {0, 0})
                                      .Record(EMR_ELLIPSE, {0, 0, 9, 9})
                                      .Finish()},
  };
  for (const Case& c : cases) {
    raster::Bitmap got;
    // Each case must decode at full size and leave the centre white: two draw only away from it or
    // not at all, and the other two draw nothing after choosing the brush.
    ASSERT_NO_THROW(got = DecodeEmf(c.file)) << c.what;
    EXPECT_EQ(got.Width(), 96) << c.what;
    EXPECT_EQ(got.At(48, 24), kWhite) << c.what;
  }
}

}  // namespace
}  // namespace slidesaver::testing
