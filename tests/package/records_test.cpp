// The byte layout: header, entry and text records, locating the blocks and
// the range rules, and settings made usable. Plain C++ over the layout
// alone, so it runs as i386 code too.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <string>

#include "package/layout.h"
#include "tests/package/bytes.h"

namespace slidesaver::testing {
namespace {

// Gives every header field a distinct value and encodes it. It then checks each 32-bit field at
// its byte offset, the six one-byte flags from 56 and the extension text at 68. It also checks
// that bytes no field sets stay zero and that decoding gives back the same header.
TEST(Layout, HeaderFieldsSitAtTheirOffsetsLittleEndian) {
  PackageHeader h;
  h.PackageSize = 0x01020304;
  // A negative ExeSize checks that signed values go through as two's complement and come back
  // intact.
  h.ExeSize = -2;
  h.PictureCount = 3;
  h.MusicCount = 4;
  h.Seconds = 5;
  h.ImageOrder = 6;
  h.PictureBlockSize = 7;
  h.BackgroundSize = 8;
  h.PreviewSize = 9;
  h.MusicBlockSize = 10;
  h.TextBlockSize = 11;
  h.GradientColor1 = 0xa1b2c3d4;
  h.GradientColor2 = 0x00ff0080;
  h.GradientStyle = 8;
  h.Stretch = true;
  h.Mute = true;
  h.DesktopStart = true;
  h.EffectSpeed = 10;
  h.BackgroundExt = MakeExt(".jpeg");
  std::array<std::uint8_t, kHeaderSize> b{};
  EncodeHeader(h, b);

  const Bytes bytes(b.begin(), b.end());
  // Each pair is a byte offset and the signed value expected there. 0xa1b2c3d4 does not fit int32,
  // so it is cast to the negative value with the same bits.
  struct Field {
    std::size_t at;
    std::int32_t value;
  } ints[] = {{0, 0x01020304},  {4, -2},  {8, 3},   {12, 4},
              {16, 5},          {20, 6},  {24, 7},  {28, 8},
              {32, 9},          {36, 10}, {40, 11}, {44, static_cast<std::int32_t>(0xa1b2c3d4)},
              {48, 0x00ff0080}, {52, 8},  {64, 10}};
  // GetI32 reads each field back; the low-byte check on the next line fixes the byte order on its
  // own.
  for (const Field& f : ints) EXPECT_EQ(GetI32(bytes, f.at), f.value) << "offset " << f.at;
  EXPECT_EQ(b[0], 0x04);  // low byte first
  // With three flags set, they land at 56, 59 and 61 and the other three flag bytes stay zero.
  const std::uint8_t flags[] = {1, 0, 0, 1, 0, 1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(b[56 + i], flags[i]) << "flag " << i;
  // A five-character extension fills 68..72 with no terminating NUL, which is why 73..76 are
  // checked for zero below.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[68]), 5), ".jpeg");
  // Bytes 62 and 63 lie between the flags and EffectSpeed at 64, 73..76 follow the extension
  // field, and 103 is the last of the 104 header bytes; no field writes any of them.
  for (std::size_t i : {62u, 63u, 73u, 74u, 75u, 76u, 103u}) EXPECT_EQ(b[i], 0) << i;

  // Round trip: this relies on PackageHeader equality covering every field set above.
  EXPECT_EQ(DecodeHeader(b), h);
}

// A decoded flag is true for any nonzero byte and re-encodes as exactly 1, while bytes no field
// owns (62 and 100 here) pass through decode and encode unchanged.
TEST(Layout, AFlagIsAnyNonZeroByteAndReservedBytesSurvive) {
  std::array<std::uint8_t, kHeaderSize> b{};
  // 0x80 rather than 1 shows that the decoder tests for nonzero, not for the value 1.
  b[57] = 0x80;
  b[62] = 0xaa;
  b[100] = 0x55;
  const PackageHeader h = DecodeHeader(b);
  EXPECT_TRUE(h.Resize);
  // Setting byte 57 alone must not turn on Stretch.
  EXPECT_FALSE(h.Stretch);
  std::array<std::uint8_t, kHeaderSize> again{};
  EncodeHeader(h, again);
  EXPECT_EQ(again[62], 0xaa);
  EXPECT_EQ(again[100], 0x55);
  EXPECT_EQ(again[57], 1);
}

// A 16-byte member entry holds the offset and size as little-endian int32 at 0 and 4, then the
// five-byte extension field at 8, then zero padding.
TEST(Layout, EntryAndExtensionField) {
  MemberEntry e;
  e.Offset = 20032;
  e.Size = 50000;
  e.Ext = MakeExt(".jpg");
  std::array<std::uint8_t, kEntrySize> b{};
  EncodeEntry(e, b);
  // 20032 is 0x4e40 and 50000 is 0xc350, so low bytes come first. Bytes 12..15 are zero: the
  // unused fifth extension byte plus three bytes of padding.
  const std::array<std::uint8_t, kEntrySize> want = {0x40, 0x4e, 0,   0,   0x50, 0xc3, 0, 0,
                                                     '.',  'j',  'p', 'g', 0,    0,    0, 0};
  EXPECT_EQ(b, want);
  EXPECT_EQ(DecodeEntry(b), e);

  // Five characters fill the field with no NUL and are read whole.
  EXPECT_EQ(ExtString(MakeExt(".jpeg")), ".jpeg");
  // A shorter extension is read up to its first NUL.
  EXPECT_EQ(ExtString(MakeExt(".jpg")), ".jpg");
  // Characters after the first NUL are ignored even when they are not zero.
  EXPECT_EQ(ExtString(ExtField{'.', 'b', 0, 'x', 'y'}), ".b");
  // Six characters do not fit the five-byte field, so MakeExt throws instead of cutting the text
  // short.
  EXPECT_THROW(MakeExt(".jpeg2"), PackageError);
}

// In these cases, a dot followed by one to four ASCII letters or digits of either case passes.
// Empty, dot-only, undotted, separator, space, non-ASCII and over-long values fail.
TEST(Layout, OnlyADotAndLettersOrDigitsMayNameAFile) {
  struct Case {
    const char* ext;
    bool safe;
  } cases[] = {
      {".jpg", true},  {".JPEG", true}, {".b1", true},   {".x", true},         {"", false},
      {".", false},    {"jpg", false},  {"./a", false},  {"/etc", false},      {"../..", false},
      {".a/b", false}, {".\\a", false}, {".a b", false}, {".\xc3\xa9", false}, {".jpegx", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSafeExtension(c.ext), c.safe) << '"' << c.ext << '"';
  // An embedded NUL must fail too; the explicit length keeps the string_view from stopping at it.
  EXPECT_FALSE(IsSafeExtension(std::string_view(".a\0b", 4)));
}

// Each of the twelve texts is written as a two-byte little-endian length and then its bytes, so an
// all-empty set is 24 zero bytes.
TEST(Layout, TextsAreCountedStrings) {
  PackageTexts t;
  EXPECT_EQ(EncodeTexts(t), Bytes(24, 0));  // twelve empty strings
  t.Title = "ab";
  // NUL and 0xff bytes are stored as they are, because the length prefix ends the string, not a
  // terminator.
  t.EffectSet = std::string("\x01\x00\xff", 3);
  const Bytes b = EncodeTexts(t);
  // The 24 count bytes plus 2 for the title and 3 for EffectSet give 29.
  ASSERT_EQ(b.size(), 24u + 5u);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), (Bytes{2, 0, 'a', 'b'}));
  // EffectSet is the last of the twelve strings, so its count and bytes end the block.
  EXPECT_EQ(Bytes(b.end() - 5, b.end()), (Bytes{3, 0, 1, 0, 0xff}));
  // 65536 bytes exceeds the 65535 that a 16-bit count can hold, so encoding throws.
  t.AboutText.assign(65536, 'x');
  EXPECT_THROW(EncodeTexts(t), PackageError);
}

// Starts from a header that fits a 5000-byte file and damages one field per case; every case must
// make LocatePackage throw PackageError.
TEST(Locate, ChecksEverySizeAgainstTheFile) {
  PackageHeader good;
  good.PackageSize = 1000;
  good.PreviewSize = 100;
  // Two 16-byte table entries plus 300 bytes of data. The table must fit the block: 2 * 16 = 32
  // fits in 332, while the case with 21 entries needs 336 and is refused.
  good.PictureBlockSize = 16 * 2 + 300;
  good.PictureCount = 2;
  good.BackgroundSize = 50;
  good.MusicBlockSize = 16 + 100;
  good.MusicCount = 1;
  // The package is the last PackageSize bytes of the file, so with S = 5000 it starts at 4000.
  const std::int64_t S = 5000;
  ASSERT_NO_THROW(LocatePackage(good, S));

  struct Case {
    const char* name;
    void (*damage)(PackageHeader&);
    std::int64_t fileSize;
  } cases[] = {
      {"file shorter than the trailer", [](PackageHeader&) {}, 113},
      {"file over 2 GiB", [](PackageHeader&) {}, std::int64_t{INT_MAX} + 1},
      {"PackageSize larger than the file", [](PackageHeader& h) { h.PackageSize = 5001; }, S},
      {"PackageSize below the trailer", [](PackageHeader& h) { h.PackageSize = 113; }, S},
      {"PackageSize negative", [](PackageHeader& h) { h.PackageSize = INT_MIN; }, S},
      {"negative PreviewSize", [](PackageHeader& h) { h.PreviewSize = -1; }, S},
      {"negative PictureBlockSize", [](PackageHeader& h) { h.PictureBlockSize = -16; }, S},
      {"negative BackgroundSize", [](PackageHeader& h) { h.BackgroundSize = -5; }, S},
      {"negative MusicBlockSize", [](PackageHeader& h) { h.MusicBlockSize = INT_MIN; }, S},
      {"blocks reach into the header",
       [](PackageHeader& h) { h.BackgroundSize = 1000 - 114 - 100 - 332 - 116 + 1; }, S},
      {"huge sizes that would overflow int32",
       [](PackageHeader& h) {
         // Every size here is non-negative, so only the check on their total can refuse this case;
         // four INT_MAX values added together lie far beyond int32.
         h.PreviewSize = h.PictureBlockSize = h.BackgroundSize = h.MusicBlockSize = INT_MAX;
       },
       S},
      {"negative PictureCount", [](PackageHeader& h) { h.PictureCount = -1; }, S},
      {"huge PictureCount", [](PackageHeader& h) { h.PictureCount = INT_MAX; }, S},
      {"PictureCount beyond its block", [](PackageHeader& h) { h.PictureCount = 21; }, S},
      {"negative MusicCount", [](PackageHeader& h) { h.MusicCount = INT_MIN; }, S},
      {"huge MusicCount", [](PackageHeader& h) { h.MusicCount = 0x10000000; }, S},
  };
  // Each case starts from a fresh copy of the good header, so damage from one case never carries
  // into the next.
  for (const Case& c : cases) {
    PackageHeader h = good;
    c.damage(h);
    EXPECT_THROW(LocatePackage(h, c.fileSize), PackageError) << c.name;
  }
  // Exactly filling the space up to the header is fine.
  PackageHeader full = good;
  // 1000 minus the 114-byte trailer (104 header plus magic), 100 preview, 332 pictures and 116
  // music leaves exactly this much background. With no text the text block then starts where the
  // header does.
  full.BackgroundSize = 1000 - 114 - 100 - 332 - 116;
  const PackageLayout l = LocatePackage(full, S);
  EXPECT_EQ(l.TextBlock, l.HeaderStart);
}

// With a 3000-byte file and PackageSize 1000 the package starts at 2000. There is no preview, so
// the picture block starts there and the music block 500 bytes later. A member may run past its
// own block but not past byte 3000: Picture 0+1000 is kept, while 1+1000 and Melody 500+1 are
// refused.
TEST(Locate, MemberRangesStayInsideThePackage) {
  PackageHeader h;
  h.PackageSize = 1000;
  h.PictureBlockSize = 500;
  h.MusicBlockSize = 100;
  const PackageLayout l = LocatePackage(h, 3000);  // P = 2000, M = 2500
  auto entry = [](std::int32_t off, std::int32_t size) {
    MemberEntry e;
    e.Offset = off;
    e.Size = size;
    return e;
  };
  struct Case {
    MemberKind kind;
    std::int32_t offset, size;
    std::int64_t want;  // -1: refused
  } cases[] = {
      {MemberKind::Picture, 16, 100, 2016},       {MemberKind::Melody, 16, 100, 2516},
      {MemberKind::Picture, 0, 1000, 2000},       {MemberKind::Picture, 1, 1000, -1},
      {MemberKind::Picture, -1, 10, -1},          {MemberKind::Picture, 16, 0, -1},
      {MemberKind::Picture, 16, -5, -1},          {MemberKind::Melody, 500, 1, -1},
      {MemberKind::Melody, INT_MAX, INT_MAX, -1}, {MemberKind::Picture, 999, 1, 2999},
  };
  for (const Case& c : cases) {
    // MemberRange returns the absolute file offset, which is the block start plus the entry
    // offset, or nothing when the entry is refused. Zero size, negative values and an
    // int32-overflowing sum are all refused.
    const auto r = MemberRange(l, entry(c.offset, c.size), c.kind);
    if (c.want < 0) {
      EXPECT_FALSE(r) << c.offset << "+" << c.size;
    } else {
      ASSERT_TRUE(r) << c.offset << "+" << c.size;
      EXPECT_EQ(r->Offset, c.want);
      EXPECT_EQ(r->Size, c.size);
    }
  }
}

TEST(Settings, ValuesWithoutMeaningBecomeUsable) {
  struct Case {
    std::int32_t seconds, speed, order;
    std::int32_t wantSeconds, wantSpeed, wantOrder;
  } cases[] = {
      {5, 3, 1, 5, 3, 1},
      {0, 0, 3, 1, 1, 0},
      {-7, -1, -1, 1, 1, 0},
      {INT_MIN, INT_MIN, INT_MIN, 1, 1, 0},
      {INT_MAX, INT_MAX, INT_MAX, kMaxSeconds, 10, 0},
      {1, 1, 0, 1, 1, 0},
      {kMaxSeconds, 10, 2, kMaxSeconds, 10, 2},
      {kMaxSeconds + 1, 11, 2, kMaxSeconds, 10, 2},
  };
  for (const Case& c : cases) {
    PackageHeader h;
    h.Seconds = c.seconds;
    h.EffectSpeed = c.speed;
    h.ImageOrder = c.order;
    NormalizeSettings(h);
    EXPECT_EQ(h.Seconds, c.wantSeconds) << c.seconds;
    EXPECT_EQ(h.EffectSpeed, c.wantSpeed) << c.speed;
    EXPECT_EQ(h.ImageOrder, c.wantOrder) << c.order;
  }
}

// Styles 1 to 8 go through the table, and any other value, whether negative, zero or large, gives
// kFlatGradientStyle.
TEST(Settings, GradientStylesMapThroughTheTableOrPaintFlat) {
  const std::uint8_t want[] = {1, 0, 2, 3, 4, 5, 10, 12};
  // want is indexed by s - 1 because stored styles start at 1.
  for (int s = 1; s <= 8; ++s) EXPECT_EQ(GradientPainterStyle(s), want[s - 1]) << s;
  for (int s : {0, 9, -1, 255, 256, INT_MAX, INT_MIN})
    EXPECT_EQ(GradientPainterStyle(s), kFlatGradientStyle) << s;
}

}  // namespace
}  // namespace slidesaver::testing
