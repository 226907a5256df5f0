// The reader as the saver window calls it: steps, log lines, the stored
// settings' seam, its errors, and the damaged packages it must survive.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <iterator>
#include <climits>
#include <filesystem>

#include "gradient/gradient.h"
#include "package/files.h"
#include "package/reader.h"
#include "package/readdata.h"
#include "platform/shell/codepage.h"
#include "tests/package/fixtures.h"

namespace slidesaver::testing {
namespace {

// Takes the first n expected log lines; n must be between 0 and the 14 lines of kSaverLog.
std::vector<std::string> FirstLogLines(int n) { return {kSaverLog.begin(), kSaverLog.begin() + n}; }

class ReadDataTest : public SandboxTest {
 protected:
  // Builds into the sandbox root, so each test's saver disappears with its sandbox.
  std::string Saver(const SaverParts& parts, const std::string& name = "saver.scr") {
    return BuildSaver(Path(name), parts);
  }
  // The member files go into the sandbox's "in" folder, created by SetUp.
  SaverParts Parts() { return StandardParts(Path("in")); }
};

TEST_F(ReadDataTest, SaverModeReadsEverythingAndLogsEachStep) {
  // Uses the standard parts with no background picture, so the background must be the gradient.
  const std::string exe = Saver(Parts());
  RecordedRead read(exe);
  LoadedPackage loaded;
  ASSERT_TRUE(read.Read(false, loaded)) << read.reason;

  // All seven steps must log their line and "Success", in order.
  EXPECT_EQ(LogLines(), kSaverLog);
  EXPECT_EQ(read.folds, 1);
  EXPECT_EQ(shell::AnsiToUtf8(loaded.Texts.Title), "春天的花");
  EXPECT_FALSE(loaded.Texts.WebAddress.empty());
  EXPECT_EQ(loaded.Header.GradientColor1, 0x00336699u);

  // The header must report the size of the whole built file.
  EXPECT_EQ(loaded.Header.ExeSize, static_cast<std::int32_t>(std::filesystem::file_size(exe)));
  EXPECT_EQ(loaded.Header.Seconds, 7);
  EXPECT_EQ(loaded.Texts.EffectSet, std::string("\x01\x02\x03\x40", 4));
  EXPECT_EQ(loaded.PictureTable.size(), 3u);
  EXPECT_EQ(loaded.MusicTable.size(), 1u);
  EXPECT_EQ(loaded.CurrentPicture, 0);
  EXPECT_EQ(loaded.CurrentMelody, 0);

  // No background picture: the gradient with the mapped style (3 -> ellipse).
  raster::Bitmap want(40, 30);
  // Builds the expected background the way the reader should: a 40 x 30 bitmap filled with the
  // same gradient call over the full client rectangle.
  raster::Canvas c(want);
  GradientFill(c, GradientStyleMap[3], 0x00336699, 0x00ccbbaa, {0, 0, 40, 30});
  EXPECT_TRUE(loaded.Background == want);
  // Reading must not leave anything in the private temporary folder.
  EXPECT_TRUE(TempFiles().empty());

  // Every picture loads the way the slideshow will load it.
  for (const MemberEntry& e : loaded.PictureTable) EXPECT_FALSE(LoadMemberPicture(loaded, e).Empty());
  // Loading pictures later, as the slideshow does, must not leave temporary files either.
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(ReadDataTest, ConfigModeStopsAfterTheControlsAndMakesNoTemporaryFile) {
  RecordedRead read(Saver(Parts()));
  LoadedPackage loaded;
  ASSERT_TRUE(read.Read(true, loaded));
  // Configuration mode logs through "Changing controls to defualt values" and its "Success", then
  // stops before any member is read.
  EXPECT_EQ(LogLines(), FirstLogLines(8));
  EXPECT_TRUE(loaded.PictureTable.empty());
  EXPECT_TRUE(loaded.MusicTable.empty());
  EXPECT_TRUE(loaded.Background.Empty());
  EXPECT_EQ(read.folds, 1);
  EXPECT_EQ(shell::AnsiToUtf8(loaded.Texts.Title), "春天的花");
  EXPECT_TRUE(TempFiles().empty());
#ifndef _WIN32
  // Checking the folder itself, not only its contents, shows that configuration mode never creates
  // it.
  EXPECT_FALSE(std::filesystem::exists(TempDir())) << "the private folder is not even made";
#endif
}

TEST_F(ReadDataTest, LogIsAppendedNeverTruncated) {
  // The log's folder is made first so the earlier line can be written where the reader will log.
  std::filesystem::create_directories(std::filesystem::path(LogPath()).parent_path());
  WriteBytes(LogPath(), std::string("earlier\n"));
  RecordedRead read(Saver(Parts()));
  LoadedPackage loaded;
  ASSERT_TRUE(read.Read(true, loaded));
  ASSERT_TRUE(read.Read(true, loaded));
  std::vector<std::string> want = {"earlier"};
  // Two configuration-mode reads each append their eight lines after the earlier content.
  for (int i = 0; i < 2; ++i) want.insert(want.end(), kSaverLog.begin(), kSaverLog.begin() + 8);
  EXPECT_EQ(LogLines(), want);
}

TEST_F(ReadDataTest, ALogThatCannotBeWrittenDoesNotStopTheSaver) {
  // Each spoiler makes the log impossible to write in a different way; they run in turn in the
  // same sandbox.
  std::vector<std::pair<const char*, std::function<void()>>> spoilers = {
      {"a folder where the log would be", [&] { std::filesystem::create_directories(LogPath()); }},
  };
#ifndef _WIN32
  // With XDG_STATE_HOME pointing at an ordinary file, the log's folder can never be created under
  // it.
  spoilers.emplace_back("a file where the log's folder would be", [&] {
    WriteBytes(Path("not-a-dir"), std::string("x"));
    SetEnvironment("XDG_STATE_HOME", Path("not-a-dir"));
  });
#endif
  for (const auto& [name, spoil] : spoilers) {
    SCOPED_TRACE(name);
    spoil();
    // LogStep reports the failure by returning false, while the full read below must still
    // succeed.
    EXPECT_FALSE(LogStep("Checking mark"));
    RecordedRead read(Saver(Parts()));
    LoadedPackage loaded;
    EXPECT_TRUE(read.Read(false, loaded)) << read.reason;
  }
}

TEST_F(ReadDataTest, StoredSettingsAreFoldedInThenMadeUsable) {
  RecordedRead read(Saver(Parts()));
  // The fold runs on the package's settings before they are settled, so these values must come out
  // clamped or kept as tested below.
  read.fold = [](PackageHeader& h, PackageTexts& t) {
    h.Seconds = 0;
    h.EffectSpeed = 99;
    h.Stretch = false;
    t.EffectSet.clear();  // a stored empty set wins over the package's
  };
  LoadedPackage loaded;
  ASSERT_TRUE(read.Read(false, loaded));
  // A stored 0 seconds is raised to 1 and an effect speed of 99 is lowered to 10.
  EXPECT_EQ(loaded.Header.Seconds, 1);
  EXPECT_EQ(loaded.Header.EffectSpeed, 10);
  EXPECT_FALSE(loaded.Header.Stretch);
  EXPECT_TRUE(loaded.Texts.EffectSet.empty());
}

TEST_F(ReadDataTest, HugeSecondsDoNotOverflowTheTimer) {
  SaverParts parts = Parts();
  // INT_MAX seconds would overflow once converted to milliseconds for the timer, so the reader
  // must cap it.
  parts.spec.Settings.Seconds = INT_MAX;
  RecordedRead read(Saver(parts));
  LoadedPackage loaded;
  ASSERT_TRUE(read.Read(true, loaded));
  EXPECT_EQ(loaded.Header.Seconds, kMaxSeconds);  // the window's timer takes it in milliseconds
}

TEST_F(ReadDataTest, AStoredValueOfTheWrongTypeFailsTheReadBeforeTheSettingsSettle) {
  RecordedRead read(Saver(Parts()));
  // RecordedRead::Read catches only ReadError, so this test passes only if ReadData turns the
  // fold's exception into a ReadError with the same message.
  read.fold = [](PackageHeader&, PackageTexts&) { throw std::runtime_error("Seconds is not a number"); };
  LoadedPackage loaded;
  EXPECT_FALSE(read.Read(false, loaded));
  // The fold runs inside the "Reading registry data" step, so that line is logged but its
  // "Success" is not.
  EXPECT_EQ(LogLines(), FirstLogLines(5));
  EXPECT_EQ(read.failures, 1);
  EXPECT_EQ(read.folds, 1);
  EXPECT_EQ(read.reason, "Seconds is not a number");
  // The failure comes before the settings settle, so no settled package is carried with the error.
  EXPECT_FALSE(read.settled) << "the error box keeps the startup title";
}

TEST_F(ReadDataTest, TheErrorBoxTextIsExact) {
  // Compared byte for byte, including the CR LF pairs, because the text appears unchanged in the
  // error box.
  EXPECT_STREQ(kReadErrorText,
               "屏幕保护程序因为以下原因而无法正常运行:\r\n\r\n* 这个文件已经损坏了\r\n"
               "* 你的就出现资源越界问题\r\n* Windows 错误");
}

TEST_F(ReadDataTest, ThePlayerAloneSaysHowToRunASaver) {
  // The test program stands in for an installed player: a file without a
  // package that is the running program itself. Any other file without one
  // is only "not a saver".
  struct Case {
    std::string exe;
    bool playerAlone;
  };
  // A file with no package that is not the running program.
  WriteBytes(Path("plain"), Bytes(5000, 0x11));
  // The running test program has no package and is the program itself, so it takes the place of
  // the bare player.
  for (const Case& c : {Case{shell::ExecutablePath(), true}, Case{Path("plain"), false}}) {
    SCOPED_TRACE(c.exe);
    RecordedRead read(c.exe);
    LoadedPackage loaded;
    EXPECT_FALSE(read.Read(false, loaded));
    EXPECT_EQ(read.failures, 1) << "a read error, so the error box stays";
    // The reason must fit on a single line.
    EXPECT_EQ(read.reason.find('\n'), std::string::npos) << read.reason;
    const bool explains = read.reason.find("player alone") != std::string::npos &&
                          read.reason.find("--package FILE") != std::string::npos &&
                          read.reason.find("slidesaver-pack") != std::string::npos;
    EXPECT_EQ(explains, c.playerAlone) << read.reason;
  }
}

TEST_F(ReadDataTest, AnExecutableThatCannotBeOpenedIsTheCallersProblem) {
  // The missing file is not a ReadError, so RecordedRead::Read would not catch it; ReadData is
  // called directly instead.
  RecordedRead read(Path("missing.scr"));
  EXPECT_THROW(ReadData(read.Request(false)), shell::FileError);
  EXPECT_THROW(LoadPreviewImage(Path("missing.scr")), shell::FileError);
}

TEST_F(ReadDataTest, GradientStylesWithoutMeaningPaintTheWindowColour) {
  // Covers each style from -1 to 9 plus far-out and extreme values, so only 1 to 8 have a meaning.
  for (std::int32_t style : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 200, INT_MAX, INT_MIN}) {
    SaverParts parts = Parts();
    parts.spec.Settings.GradientStyle = style;
    RecordedRead read(Saver(parts));
    LoadedPackage loaded;
    ASSERT_TRUE(read.Read(false, loaded)) << style;
    // The expected picture starts as a flat fill of GradientColor1, which is what every style
    // outside 1 to 8 must give.
    raster::Bitmap want(40, 30, raster::PixelFromColor(0x00336699));
    // Only styles 1 to 8 index GradientStyleMap; the others keep the flat fill.
    if (style >= 1 && style <= 8) {
      raster::Canvas c(want);
      GradientFill(c, GradientStyleMap[static_cast<std::size_t>(style)], 0x00336699, 0x00ccbbaa,
                   {0, 0, 40, 30});
    }
    EXPECT_TRUE(loaded.Background == want) << "style " << style;
  }
}

TEST_F(ReadDataTest, BackgroundPictureIsTiledFromTheTopLeftAndDeleted) {
  // Each case pairs an extension with the encoder that makes its bytes; the upper-case ".ICO" must
  // be accepted as well.
  struct Case {
    const char* ext;
    Bytes (*file)(const raster::Bitmap&);
  } cases[] = {{".bmp", BmpFile}, {".gif", GifFile}, {".ICO", IcoFile}};
  for (const Case& c : cases) {
    raster::Bitmap tile = TestPattern(7, 4);
    // Pixel (1, 0) of the tile is made transparent; GIF and ICO carry that, BMP does not.
    tile.EnableMask();
    tile.SetOpaque(1, 0, false);  // the window colour shows through (BMP has no mask)
    SaverParts parts = Parts();
    parts.spec.Background = MemberSource{Write(std::string("bg") + c.ext, c.file(tile)), c.ext};
    RecordedRead read(Saver(parts));
    // A 17 x 9 window does not divide by the 7 x 4 tile (17 = 2 * 7 + 3, 9 = 2 * 4 + 1), so
    // partial tiles at the right and bottom edges are checked too.
    read.client = {0, 0, 17, 9};
    LoadedPackage loaded;
    ASSERT_TRUE(read.Read(false, loaded)) << c.ext << ": " << read.reason;
    ASSERT_EQ(loaded.Background.Width(), 17);
    ASSERT_EQ(loaded.Background.Height(), 9);
    // For BMP the transparent pixel is expected to show the tile's own colour.
    const bool masked = std::string(c.ext) != ".bmp";
    for (int y = 0; y < 9; ++y) {
      for (int x = 0; x < 17; ++x) {
        // Holes repeat with the tile: x = 1, 8, 15 on rows 0, 4 and 8.
        const bool hole = masked && x % 7 == 1 && y % 4 == 0;
        // A hole shows GradientColor1 as the window colour; every other pixel is the tile pixel at
        // the position modulo the tile size.
        const raster::Pixel want = hole ? raster::PixelFromColor(0x00336699) : tile.At(x % 7, y % 4);
        ASSERT_EQ(loaded.Background.At(x, y), want) << c.ext << " at " << x << "," << y;
      }
    }
    EXPECT_TRUE(TempFiles().empty()) << c.ext;
  }
}

TEST_F(ReadDataTest, ABackgroundLargerThanTheScreenIsDrawnOnceClipped) {
  SaverParts parts = Parts();
  // A 50 x 40 picture over the default 40 x 30 window, so only its top-left 40 x 30 part can
  // appear.
  const raster::Bitmap big = TestPattern(50, 40);
  parts.spec.Background = MemberSource{Write("bg.bmp", BmpFile(big)), ".bmp"};
  RecordedRead read(Saver(parts));
  LoadedPackage loaded;
  ASSERT_TRUE(read.Read(false, loaded));
  // Every window pixel must equal the picture pixel at the same position: no scaling, no offset,
  // no second tile.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(loaded.Background.At(x, y), big.At(x, y));
}

TEST_F(ReadDataTest, APackageWithoutPicturesReadsWithEmptyTables) {
  SaverParts parts = Parts();
  // Removing pictures, music and preview leaves an empty picture block.
  parts.spec.Pictures.clear();
  parts.spec.Music.clear();
  parts.spec.PreviewPath.clear();
  RecordedRead read(Saver(parts));
  LoadedPackage loaded;
  ASSERT_TRUE(read.Read(false, loaded));
  EXPECT_TRUE(loaded.PictureTable.empty());
  EXPECT_TRUE(loaded.MusicTable.empty());
  // With no pictures the header records a picture block of size 0.
  EXPECT_EQ(loaded.Header.PictureBlockSize, 0);
}

TEST_F(ReadDataTest, PreviewIsReadAndItsFileDeleted) {
  const std::string exe = Saver(Parts());
  // The preview is read from the saver file alone, without a ReadData call.
  const auto preview = LoadPreviewImage(exe);
  ASSERT_TRUE(preview);
  // The decoded preview must match the pattern StandardParts stored as preview.bmp.
  EXPECT_TRUE(*preview == TestPattern(12, 9));
  EXPECT_EQ(TempFiles(), std::vector<std::string>{}) << "nothing is left for a signal to strand";
  EXPECT_TRUE(LogLines().empty());  // the preview logs nothing

  SaverParts none = Parts();
  none.spec.PreviewPath.clear();
  EXPECT_FALSE(LoadPreviewImage(Saver(none, "nopreview.scr")));
  // Both a package without a preview and a file with no package give an empty result rather than
  // an exception.
  EXPECT_FALSE(LoadPreviewImage(Write("plain", Bytes(500, 7))));
}

// Where the blocks of the undamaged saver lie, for the damage functions.
struct Where {
  // Offsets into the built file's bytes, taken from the undamaged package.
  std::size_t header = 0;  // S - 114
  std::size_t textBlock = 0;
  // Start of each of the three picture entries; within an entry the offset is at +0, the size at
  // +4 and the five-byte extension at +8.
  std::size_t pictureEntry[3] = {};
  std::int32_t packageSize = 0;
};

// FailsRead: ReadData throws a ReadError. SkipsPicture: the read succeeds but one picture will not
// load. EmptyPreview: everything reads but the preview is absent.
enum class Outcome { FailsRead, SkipsPicture, EmptyPreview };

// Either hook may be null; adjust changes the parts before building, damage rewrites the built
// bytes.
struct BadInput {
  const char* name;
  void (*adjust)(SaverParts&, const std::string& dir);  // before building; may be null
  void (*damage)(Bytes&, const Where&);                 // after building; may be null
  Outcome outcome;
  // Counts lines of kSaverLog; 0 means even "Checking mark" was not logged, 11 means the read
  // failed during "Reading background".
  int logLines = 0;  // FailsRead: lines logged before the failure
  int picture = 0;   // SkipsPicture: the member that cannot be shown
};

// Copies exactly five bytes and not the terminating NUL, into the extension field at entry + 8.
void PutExt(Bytes& b, std::size_t entry, const char (&ext)[6]) {
  std::copy(ext, ext + 5, b.begin() + static_cast<std::ptrdiff_t>(entry + 8));
}

// Replaces the first picture, the JPEG, with the given bytes under a new name and extension.
void WithPicture0(SaverParts& p, const std::string& dir, const Bytes& bytes, const char* ext) {
  const std::string path = dir + "/bad0" + ext;
  WriteBytes(path, bytes);
  p.spec.Pictures[0] = MemberSource{path, ext};
}
void WithBackground(SaverParts& p, const std::string& dir, const Bytes& bytes, const char* ext) {
  const std::string path = dir + "/badbg" + ext;
  WriteBytes(path, bytes);
  p.spec.Background = MemberSource{path, ext};
}
// Half of a 64 x 64 JPEG: the headers are intact but the scan data stops early.
Bytes TruncatedJpeg() {
  Bytes b = JpegFile(TestPattern(64, 64));
  b.resize(b.size() / 2);
  return b;
}
// A start-of-image marker and a quantization-table marker with length 0x43, followed by 300 bytes
// from i * 37 + 11 truncated to eight bits.
Bytes GarbageJpeg() {
  Bytes b = {0xff, 0xd8, 0xff, 0xdb, 0x00, 0x43};
  for (int i = 0; i < 300; ++i) b.push_back(static_cast<std::uint8_t>(i * 37 + 11));
  return b;
}

// Each case names the damage, how to make it, the outcome the reader must reach and how far the
// log gets.
const BadInput kBadInputs[] = {
    {"no magic", nullptr, [](Bytes& b, const Where&) { b.back() ^= 0x20; }, Outcome::FailsRead, 1},
    {"empty file", nullptr, [](Bytes& b, const Where&) { b.clear(); }, Outcome::FailsRead, 0},
    {"shorter than a trailer", nullptr, [](Bytes& b, const Where&) { b.resize(100); }, Outcome::FailsRead, 0},
    {"truncated trailer", nullptr, [](Bytes& b, const Where&) { b.erase(b.end() - 40, b.end()); },
     Outcome::FailsRead, 1},
    {"PackageSize larger than the file", nullptr,
     [](Bytes& b, const Where& w) { PutI32(b, w.header, static_cast<std::int32_t>(b.size()) + 1); },
     Outcome::FailsRead, 1},
    {"PackageSize smaller than the trailer", nullptr,
     [](Bytes& b, const Where& w) { PutI32(b, w.header, 100); }, Outcome::FailsRead, 1},
    {"negative PictureCount", nullptr, [](Bytes& b, const Where& w) { PutI32(b, w.header + 8, -1); },
     Outcome::FailsRead, 1},
    {"huge PictureCount", nullptr, [](Bytes& b, const Where& w) { PutI32(b, w.header + 8, INT_MAX); },
     Outcome::FailsRead, 1},
    {"negative MusicCount", nullptr, [](Bytes& b, const Where& w) { PutI32(b, w.header + 12, INT_MIN); },
     Outcome::FailsRead, 1},
    {"huge MusicCount", nullptr, [](Bytes& b, const Where& w) { PutI32(b, w.header + 12, 0x7ffffff0); },
     Outcome::FailsRead, 1},
    {"negative PreviewSize", nullptr, [](Bytes& b, const Where& w) { PutI32(b, w.header + 32, -4); },
     Outcome::FailsRead, 1},
    {"PictureBlockSize past the header", nullptr,
     [](Bytes& b, const Where& w) { PutI32(b, w.header + 24, w.packageSize); }, Outcome::FailsRead, 1},
    {"a text running into the header", nullptr,
     [](Bytes& b, const Where& w) { b[w.textBlock] = 0xff, b[w.textBlock + 1] = 0xff; }, Outcome::FailsRead,
     3},
    {"a text block squeezed against the header", nullptr,
     [](Bytes& b, const Where& w) {
       // The gap between the text block and the header, less five bytes, is added to the int at
       // header + 36; for a 100-byte gap that adds 95.
       const std::int32_t grow = static_cast<std::int32_t>(w.header - w.textBlock) - 5;
       PutI32(b, w.header + 36, GetI32(b, w.header + 36) + grow);
     },
     Outcome::FailsRead, 3},
    {"background Ext with a slash",
     [](SaverParts& p, const std::string& d) { WithBackground(p, d, BmpFile(TestPattern(4, 4)), ".bmp"); },
     [](Bytes& b, const Where& w) {
       // The background Ext field at header + 68 gets the five bytes "/../x" instead of its
       // extension.
       std::copy_n("/../x", 5, b.begin() + static_cast<std::ptrdiff_t>(w.header + 68));
     },
     Outcome::FailsRead, 11},
    {"background that is a corrupt JPEG",
     [](SaverParts& p, const std::string& d) { WithBackground(p, d, TruncatedJpeg(), ".jpg"); }, nullptr,
     Outcome::FailsRead, 11},
    {"background JPEG claiming 60000 x 60000",
     [](SaverParts& p, const std::string& d) { WithBackground(p, d, JpegClaiming(60000, 60000), ".jpg"); },
     nullptr, Outcome::FailsRead, 11},
    {"background in a format without a decoder",
     [](SaverParts& p, const std::string& d) { WithBackground(p, d, Bytes(64, 1), ".tif"); }, nullptr,
     Outcome::FailsRead, 11},
    {"entry pointing past the end of the file", nullptr,
     [](Bytes& b, const Where& w) { PutI32(b, w.pictureEntry[1], w.packageSize); }, Outcome::SkipsPicture, 0,
     1},
    {"entry with a negative offset", nullptr,
     [](Bytes& b, const Where& w) { PutI32(b, w.pictureEntry[0], -100); }, Outcome::SkipsPicture, 0, 0},
    {"entry whose size runs out of the file", nullptr,
     [](Bytes& b, const Where& w) { PutI32(b, w.pictureEntry[2] + 4, INT_MAX); }, Outcome::SkipsPicture, 0,
     2},
    {"Ext containing a slash", nullptr,
     [](Bytes& b, const Where& w) { PutExt(b, w.pictureEntry[0], "./x/y"); }, Outcome::SkipsPicture, 0, 0},
    {"Ext climbing with '..'", nullptr,
     [](Bytes& b, const Where& w) { PutExt(b, w.pictureEntry[1], "/../."); }, Outcome::SkipsPicture, 0, 1},
    {"Ext that is only '..'", nullptr,
     [](Bytes& b, const Where& w) { PutExt(b, w.pictureEntry[2], "..\0\0\0"); }, Outcome::SkipsPicture, 0, 2},
    {"corrupt JPEG (truncated)",
     [](SaverParts& p, const std::string& d) { WithPicture0(p, d, TruncatedJpeg(), ".jpg"); }, nullptr,
     Outcome::SkipsPicture, 0, 0},
    {"corrupt JPEG (garbage)",
     [](SaverParts& p, const std::string& d) { WithPicture0(p, d, GarbageJpeg(), ".jpeg"); }, nullptr,
     Outcome::SkipsPicture, 0, 0},
    {"JPEG claiming 60000 x 60000",
     [](SaverParts& p, const std::string& d) { WithPicture0(p, d, JpegClaiming(60000, 60000), ".jpg"); },
     nullptr, Outcome::SkipsPicture, 0, 0},
    {"JPEG posing as a BMP",
     [](SaverParts& p, const std::string& d) { WithPicture0(p, d, JpegFile(TestPattern(8, 8)), ".bmp"); },
     nullptr, Outcome::SkipsPicture, 0, 0},
    {"preview that is not a BMP",
     [](SaverParts& p, const std::string& d) {
       // JPEG bytes under a .bmp name, so the preview cannot be decoded as a BMP.
       WriteBytes(d + "/fake.bmp", JpegFile(TestPattern(8, 8)));
       p.spec.PreviewPath = d + "/fake.bmp";
     },
     nullptr, Outcome::EmptyPreview},
    {"preview BMP cut short",
     [](SaverParts& p, const std::string& d) {
       // Keeps only the first 60 bytes of a 30 x 30 BMP.
       Bytes bmp = BmpFile(TestPattern(30, 30));
       bmp.resize(60);  // headers and two pixels
       WriteBytes(d + "/short.bmp", bmp);
       p.spec.PreviewPath = d + "/short.bmp";
     },
     nullptr, Outcome::EmptyPreview},
};

// Each case builds, damages and reads a saver in the same sandbox, checking the outcome, the log,
// the preview, leftover files and the time taken.
TEST_F(ReadDataTest, DamagedPackagesEndAsDesigned) {
  for (const BadInput& c : kBadInputs) {
    SCOPED_TRACE(c.name);
    // Clears the log and temporary folder so the lines checked are only this case's.
    ResetPlayerFiles();

    SaverParts parts = Parts();
    if (c.adjust) c.adjust(parts, Path("in"));
    const std::string exe = Saver(parts);
    // The built file is read back whole so damage functions can edit it in memory.
    Bytes bytes = ReadBytes(exe);
    if (c.damage) {
      // Positions are taken from the undamaged file before damage is applied, so they stay valid
      // whatever the damage does.
      const PackageInfo info = ReadPackageInfo(exe);
      Where w;
      // The header starts kTrailerSize bytes before the end of the file.
      w.header = bytes.size() - kTrailerSize;
      w.textBlock = static_cast<std::size_t>(info.Layout.TextBlock);
      // Picture entries are 16 bytes apart, starting at the picture block.
      for (std::size_t i = 0; i < 3; ++i)
        w.pictureEntry[i] = static_cast<std::size_t>(info.Layout.PictureBlock) + 16 * i;
      w.packageSize = info.Header.PackageSize;
      c.damage(bytes, w);
      WriteBytes(exe, bytes);
    }
    // The listing is taken after the damaged file is written, so only files made by the read
    // itself count as added.
    const std::vector<std::string> before = AllFiles();

    RecordedRead read(exe);
    LoadedPackage loaded;
    // Timed so that huge counts or claimed sizes cannot hide a long loop.
    const auto start = std::chrono::steady_clock::now();
    const bool ok = read.Read(false, loaded);
    if (c.outcome == Outcome::FailsRead) {
      EXPECT_FALSE(ok);
      // The log shows exactly how far the read got before it failed.
      EXPECT_EQ(LogLines(), FirstLogLines(c.logLines));
      EXPECT_EQ(read.failures, 1);
      // Once the controls are set, the box carries the package's title.
      ASSERT_EQ(read.settled.has_value(), c.logLines > 8);
      // A settled package exists only after the eighth line, the "Success" of the controls step;
      // its title must be the package's.
      if (read.settled) {
        EXPECT_EQ(shell::AnsiToUtf8(read.settled->Texts.Title), "春天的花");
      }
    } else {
      EXPECT_TRUE(ok) << read.reason;
      EXPECT_EQ(LogLines(), kSaverLog);
      EXPECT_EQ(read.failures, 0);
    }
    // The undamaged pictures must still load; the damaged one must throw when loaded.
    if (c.outcome == Outcome::SkipsPicture) {
      ASSERT_EQ(loaded.PictureTable.size(), 3u);
      for (int i = 0; i < 3; ++i) {
        const MemberEntry& e = loaded.PictureTable[static_cast<std::size_t>(i)];
        if (i == c.picture) {
          // The bad member is loaded with a 1920 x 1080 size argument and must throw.
          EXPECT_ANY_THROW(LoadMemberPicture(loaded, e, {1920, 1080}));
        } else {
          EXPECT_FALSE(LoadMemberPicture(loaded, e).Empty()) << "picture " << i;
        }
      }
    }
    // A failure with at most one log line means the trailer or header itself is broken, so no
    // preview can be found; EmptyPreview cases must also give none.
    const auto preview = LoadPreviewImage(exe);
    // A preview needs only a sound trailer and header.
    const bool headerBroken = c.outcome == Outcome::FailsRead && c.logLines <= 1;
    EXPECT_EQ(preview.has_value(), c.outcome != Outcome::EmptyPreview && !headerBroken);
    // Nothing but the log and the kept preview appeared anywhere.
    std::vector<std::string> after = AllFiles();
    // Sorted listings let set_difference find files that exist only after the read.
    std::vector<std::string> added;
    // Only the log may have appeared.
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    for (const std::string& f : added) {
      EXPECT_TRUE(f == Relative(LogPath())) << "unexpected file " << f;
    }
    // Each damaged case must finish within 20 seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  }
}

#ifndef _WIN32
// The pictures, the preview and a background picture are decoded from the
// package's bytes in memory: no file is written, and the private temporary
// folder is not even made.
TEST_F(ReadDataTest, PicturesAreDecodedWithoutATemporaryFile) {
  // A 5 x 4 GIF background is added so that a masked format is decoded from memory too.
  SaverParts parts = Parts();
  parts.spec.Background = MemberSource{Write("bg.gif", GifFile(TestPattern(5, 4))), ".gif"};
  const std::string exe = Saver(parts);
  RecordedRead read(exe);
  LoadedPackage loaded;
  ASSERT_TRUE(read.Read(false, loaded)) << read.reason;
  // Column 5 starts the second tile, so it must equal the tile's first pixel.
  EXPECT_EQ(loaded.Background.At(5, 0), TestPattern(5, 4).At(0, 0)) << "the background picture is tiled";
  ASSERT_EQ(loaded.PictureTable.size(), 3u);
  for (const MemberEntry& e : loaded.PictureTable) EXPECT_FALSE(LoadMemberPicture(loaded, e).Empty());
  EXPECT_TRUE(LoadPreviewImage(exe).has_value());
  // No member decoding may create the private folder.
  EXPECT_FALSE(std::filesystem::exists(TempDir())) << "the private folder is not even made";
}

// Files are made without following links on Linux, where anyone may plant
// one in a shared folder; Windows keeps the temporary folder per user. A
// melody is the member that still goes through a file, for the media player.
TEST_F(ReadDataTest, ALinkAtATemporaryNameIsRefusedNotFollowed) {
  // The read supplies the music table that names the melody to extract.
  RecordedRead read(Saver(Parts()));
  LoadedPackage loaded;
  ASSERT_TRUE(read.Read(false, loaded));
  const std::string victim = Write("victim.txt", Bytes{'k', 'e', 'e', 'p'});
  // The melody goes into this folder, so a link is planted under the name it will use.
  const std::string temp = TempDirectory();
  // The link points at a file outside the temporary folder that must not change.
  ASSERT_EQ(::symlink(victim.c_str(), (temp + "SSSND.wav").c_str()), 0);
  // Extraction must refuse the existing link with a FileError rather than write through it.
  EXPECT_THROW(ExtractMember(loaded, loaded.MusicTable[0], MemberKind::Melody, "SSSND"), shell::FileError);
  // The file behind the link still holds its original four bytes.
  EXPECT_EQ(ReadBytes(victim), (Bytes{'k', 'e', 'e', 'p'}));
}
#endif

}  // namespace
}  // namespace slidesaver::testing
