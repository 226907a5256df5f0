// The format's worked example: the writer reproduces it byte for byte and
// the reader finds every block.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "package/layout.h"
#include "package/reader.h"
#include "package/writer.h"
#include "platform/shell/codepage.h"
#include "tests/package/fixtures.h"

namespace slidesaver::testing {
namespace {

// The sizes invented for the format's worked example: a 600,000-byte saver
// with a 20,000-byte preview, pictures of 50,000 and 30,000 bytes, no
// background, one 40,000-byte melody and a 150-byte text block.
class WorkedExample : public SandboxTest {
 protected:
  // A repeating pattern that differs per buffer through the seed, so a member placed at the wrong
  // offset shows up in the byte comparison.
  static Bytes Filler(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7);
    return b;
  }

  // The player is 600000 - 140312 = 459688 bytes. The package is the 20000 preview, 80032
  // pictures, 40016 music, 150 texts, 104 header and 10 magic bytes.
  void SetUp() override {
    SandboxTest::SetUp();
    player = Filler(459688, 1);
    preview = Filler(20000, 2);
    pic1 = Filler(50000, 3);
    pic2 = Filler(30000, 4);
    melody = Filler(40000, 5);
    parts.player.assign(player.begin(), player.end());
    PackageSpec& s = parts.spec;
    s.Settings.Seconds = 12;
    s.Settings.ImageOrder = 1;
    s.Settings.GradientColor1 = 0x00102030;
    s.Settings.GradientColor2 = 0x00405060;
    s.Settings.GradientStyle = 4;
    s.Settings.Resize = true;
    s.Settings.Shuffle = true;
    s.Settings.EffectSpeed = 6;
    s.Texts.Title = std::string(26, 'T');  // 24 count bytes + 26 + 100 = 150
    s.Texts.AboutText = std::string(100, 'A');
    s.PreviewPath = Write("preview.bmp", preview);
    // Each member's extension goes into its table entry; ".jpeg" fills all five bytes of the
    // field.
    s.Pictures = {{Write("a.jpg", pic1), ".jpg"}, {Write("b.jpeg", pic2), ".jpeg"}};
    s.Music = {{Write("m.mid", melody), ".mid"}};
    saver = BuildSaver(Path("saver.scr"), parts);
  }

  Bytes player, preview, pic1, pic2, melody;
  SaverParts parts;
  std::string saver;
};

TEST_F(WorkedExample, WriterReproducesItByteForByte) {
  // Everything placed by hand at the offsets the example gives.
  Bytes want(600000, 0xee);
  // Copies a block into the expected file at an absolute offset.
  auto place = [&](std::size_t at, const Bytes& b) {
    std::copy(b.begin(), b.end(), want.begin() + static_cast<std::ptrdiff_t>(at));
  };
  // Builds a 16-byte table entry: the offset and size at 0 and 4, the extension bytes from 8, and
  // zeros after.
  auto entry = [](std::int32_t offset, std::int32_t size, const char* ext) {
    Bytes e(16, 0);
    PutI32(e, 0, offset);
    PutI32(e, 4, size);
    std::memcpy(e.data() + 8, ext, std::strlen(ext));
    return e;
  };
  place(0, player);
  place(459688, preview);
  // Picture offsets count from the package start: 459688 + 20032 = 479720. The 20000-byte preview
  // and the 32-byte two-entry table come first.
  place(479688, entry(20032, 50000, ".jpg"));
  // 20032 + 50000 = 70032, so the second picture follows the first with no gap.
  place(479704, entry(70032, 30000, ".jpeg"));
  place(479720, pic1);
  place(529720, pic2);
  // Melody offsets count from the music block: 559720 + 16 = 559736, just past its single entry.
  place(559720, entry(16, 40000, ".mid"));
  place(559736, melody);
  // The title length of 26 is written as a little-endian 16-bit count.
  Bytes texts = {26, 0};
  texts.insert(texts.end(), 26, 'T');
  texts.insert(texts.end(), {100, 0});
  texts.insert(texts.end(), 100, 'A');
  texts.resize(150, 0);  // ten empty strings
  place(599736, texts);
  Bytes header(104, 0);
  // PackageSize 140312 sits at 0 and ExeSize, here the whole file size, at 4. Then come the
  // counts, Seconds and ImageOrder, and the block sizes: pictures 2 * 16 + 50000 + 30000 = 80032,
  // no background, preview 20000, music 16 + 40000 = 40016 and texts 150.
  const std::int32_t ints[][2] = {{0, 140312}, {4, 600000},      {8, 2},           {12, 1},     {16, 12},
                                  {20, 1},     {24, 80032},      {28, 0},          {32, 20000}, {36, 40016},
                                  {40, 150},   {44, 0x00102030}, {48, 0x00405060}, {52, 4},     {64, 6}};
  for (const auto& f : ints) PutI32(header, static_cast<std::size_t>(f[0]), f[1]);
  header[57] = 1;  // Resize
  header[60] = 1;  // Shuffle
  // The header sits 104 + 10 bytes before the end: 600000 - 114 = 599886.
  place(599886, header);
  place(599990, Bytes(kMagic.begin(), kMagic.end()));

  const Bytes got = ReadBytes(saver);
  ASSERT_EQ(got.size(), want.size());
  // ASSERT stops at the first mismatch, so a shifted block reports one byte instead of thousands.
  for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], want[i]) << "first difference at byte " << i;
}

TEST_F(WorkedExample, ReaderFindsEveryBlock) {
  // The layout offsets are absolute positions in the file and must equal the places the writer
  // test puts each block.
  const PackageInfo info = ReadPackageInfo(saver);
  EXPECT_EQ(info.Layout.PackageStart, 459688);
  EXPECT_EQ(info.Layout.PictureBlock, 479688);
  EXPECT_EQ(info.Layout.MusicBlock, 559720);
  EXPECT_EQ(info.Layout.TextBlock, 599736);
  EXPECT_EQ(info.Layout.HeaderStart, 599886);
  ASSERT_EQ(info.PictureTable.size(), 2u);
  // The picture entries resolve against the package start and the melody against the music block,
  // as in the writer test.
  EXPECT_EQ(MemberRange(info.Layout, info.PictureTable[0], MemberKind::Picture)->Offset, 479720);
  EXPECT_EQ(MemberRange(info.Layout, info.PictureTable[1], MemberKind::Picture)->Offset, 529720);
  EXPECT_EQ(MemberRange(info.Layout, info.MusicTable.at(0), MemberKind::Melody)->Offset, 559736);
  EXPECT_EQ(info.Texts.Title, std::string(26, 'T'));
  EXPECT_EQ(info.Header.PackageSize, 140312);
}

TEST_F(WorkedExample, ListShowsItsFields) {
  const std::string out = Path("list.txt");
  // Runs the pack tool's list command with its output in list.txt; it must exit with 0 before the
  // text is checked.
  ASSERT_EQ(RunProgram({PackToolPath(), "list", saver}, out, Path("list.err")), 0);
  const Bytes text = ReadBytes(out);
  const std::string listing(text.begin(), text.end());
  // 0x00102030 appears as #302010 because the listing writes the lowest byte first.
  for (const char* want :
       {"600000 bytes, package at 459688", "PackageSize       140312", "PictureCount      2",
        "PictureBlockSize  80032", "PreviewSize       20000", "MusicBlockSize    40016",
        "TextBlockSize     150", "GradientColor1    #302010", "Resize            yes",
        "Shuffle           yes", "EffectSpeed       6", "0       20032       50000  \".jpg\"  479720",
        "1       70032       30000  \".jpeg\" 529720", "0          16       40000  \".mid\"  559736",
        "0 Title        \"TTTT"}) {
    // A missing line prints the whole listing so the difference can be seen.
    EXPECT_NE(listing.find(want), std::string::npos) << "missing: " << want << "\n" << listing;
  }
}

// A longer player moves the package by 1234 bytes, and of the package bytes only ExeSize, the
// stored file size, may change.
TEST_F(WorkedExample, TheSamePackageOnAnotherPlayerChangesOnlyP) {
  SaverParts bigger = parts;
  bigger.player.append(1234, 'Q');
  const std::string other = BuildSaver(Path("other.scr"), bigger);
  const Bytes a = ReadBytes(saver);
  const Bytes b = ReadBytes(other);
  ASSERT_EQ(b.size(), a.size() + 1234);
  // Every package byte but ExeSize is the same.
  Bytes pa(a.begin() + 459688, a.end()), pb(b.begin() + 459688 + 1234, b.end());
  // The header starts 114 bytes before the package end, so ExeSize lies at 140312 - 114 + 4 within
  // the package. Zeroing it in both copies leaves bytes that must match exactly.
  PutI32(pa, 140312 - 114 + 4, 0);
  PutI32(pb, 140312 - 114 + 4, 0);
  EXPECT_EQ(pa, pb);
  EXPECT_EQ(ReadPackageInfo(other).Layout.PackageStart, 459688 + 1234);
}

}  // namespace
}  // namespace slidesaver::testing
