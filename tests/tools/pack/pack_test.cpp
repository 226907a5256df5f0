// slidesaver-pack from the outside: create, list, extract and verify.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <filesystem>

#include "package/reader.h"
#include "platform/pictures/picture.h"
#include "platform/shell/codepage.h"
#include "tests/package/fixtures.h"

namespace slidesaver::testing {
namespace {

namespace fs = std::filesystem;

// Outcome of one run of the pack tool: the exit status (left at -1 until a run sets it) and the
// whole of its standard output and standard error as text.
struct ToolRun {
  int status = -1;
  std::string out, err;
};

// Each test works in a fresh sandbox, where SetUp writes a fixed set of input files. The masked 16
// x 16 pattern is used for the GIF and ICO inputs, and the plain 40 x 30 pattern for the JPEG and
// BMP inputs. The sound files and the player are just filler bytes of a known size and value.
// Tests rely on this, for example by comparing the start of a saver with the 3333 player bytes.
class PackToolTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    pattern = TestPattern(40, 30);
    masked = TestPattern(16, 16);
    // The mask is switched on and one pixel is made clear, so the GIF and ICO inputs carry
    // transparency that the packer has to keep.
    masked.EnableMask();
    masked.SetOpaque(0, 0, false);
    jpg = Write("in/photo.jpg", JpegFile(pattern));
    bmp = Write("in/plain.bmp", BmpFile(pattern));
    gif = Write("in/anim.gif", GifFile(masked));
    ico = Write("in/icon.ico", IcoFile(masked));
    preview = Write("in/preview.bmp", BmpFile(TestPattern(16, 12)));
    background = Write("in/tile.jpeg", JpegFile(TestPattern(8, 8)));
    music1 = Write("in/song.mid", Bytes(5000, 0x4d));
    music2 = Write("in/loop.wav", Bytes(777, 0x52));
    player = Write("in/player", Bytes(3333, 0xcc));
  }

  // Runs the tool with the given arguments and sends both streams to sandbox files, then reads
  // them back. Each run overwrites the same two files, so a ToolRun has to be taken before the
  // next Pack call. An empty tool means the built tool's path, and another path lets a test run a
  // copy placed elsewhere.
  ToolRun Pack(const std::vector<std::string>& args, const std::string& tool = "") {
    std::vector<std::string> argv = {tool.empty() ? PackToolPath() : tool};
    argv.insert(argv.end(), args.begin(), args.end());
    ToolRun r;
    r.status = RunProgram(argv, Path("stdout"), Path("stderr"));
    const Bytes o = ReadBytes(Path("stdout")), e = ReadBytes(Path("stderr"));
    r.out.assign(o.begin(), o.end());
    r.err.assign(e.begin(), e.end());
    return r;
  }

  // Builds a create command line that sets every text, option, extra file and picture kind at
  // once. The round-trip test checks each of these values in the header, the listing and the
  // extracted files. The title and about text are Chinese so that GBK storage is exercised, and
  // the effect list mixes a range, a single number and a repeat.
  std::vector<std::string> CreateArgs(const std::string& out) {
    return {"create",
            "-o",
            out,
            "--player",
            player,
            "--title",
            "海边的风景",
            "--about",
            "第一行\n第二行",
            "--web",
            "https://example.org/",
            "--f1",
            "http://example.org/help",
            "--exit",
            "mailto:a@example.org",
            "--effects",
            "1-5,77,3",
            "--seconds",
            "9",
            "--order",
            "shuffle",
            "--resize",
            "--loop",
            "--shuffle-music",
            "--speed",
            "8",
            "--color1",
            "#102030",
            "--color2",
            "#A0B0C0",
            "--gradient",
            "7",
            "--preview",
            preview,
            "--background",
            background,
            "--music",
            music1,
            "--music",
            music2,
            jpg,
            bmp,
            gif,
            ico};
  }

  // The decoded patterns kept from SetUp, available to tests that need to build variants such as
  // cut or mismatched files.
  raster::Bitmap pattern, masked;
  // Sandbox paths of the files written in SetUp, in the order they were written.
  std::string jpg, bmp, gif, ico, preview, background, music1, music2, player;
};

TEST_F(PackToolTest, ASaverRoundTripsThroughListAndExtract) {
  const std::string saver = Path("sea.scr");
  const ToolRun made = Pack(CreateArgs(saver));
  ASSERT_EQ(made.status, 0) << made.err;
#ifndef _WIN32
  // On Unix the created saver has to carry the owner execute bit, because it runs as a program.
  EXPECT_NE(fs::status(saver).permissions() & fs::perms::owner_exec, fs::perms::none);
#endif
  const Bytes whole = ReadBytes(saver);
  // The saver begins with the player's 3333 bytes unchanged, and the package follows them.
  EXPECT_EQ(Bytes(whole.begin(), whole.begin() + 3333), Bytes(3333, 0xcc));

  const PackageInfo info = ReadPackageInfo(saver);
  const PackageHeader& h = info.Header;
  EXPECT_EQ(h.Seconds, 9);
  // The "--order shuffle" option is expected to be stored as order 2.
  EXPECT_EQ(h.ImageOrder, 2);
  EXPECT_EQ(h.EffectSpeed, 8);
  EXPECT_EQ(h.GradientStyle, 7);
  // A colour is stored with red in the low byte: "#102030" has red 0x10, green 0x20 and blue 0x30,
  // and it becomes 0x00302010.
  EXPECT_EQ(h.GradientColor1, 0x00302010u);
  EXPECT_EQ(h.GradientColor2, 0x00c0b0a0u);
  EXPECT_TRUE(h.Resize && h.Loop && h.Shuffle);
  // Options that were not given stay false, which shows that the flags set above do not spill into
  // the ones beside them.
  EXPECT_FALSE(h.Stretch || h.Mute || h.DesktopStart);
  EXPECT_EQ(shell::AnsiToUtf8(info.Texts.Title), "海边的风景");
  EXPECT_EQ(info.Texts.Title, *shell::Utf8ToAnsi("海边的风景"));  // stored as GBK
  EXPECT_EQ(info.Texts.ExitAddress, "mailto:a@example.org");
  // The effect list is expanded into one byte per effect, in the order given, with repeats kept.
  // So "1-5,77,3" becomes 1,2,3,4,5,77,3, seven bytes in all.
  EXPECT_EQ(info.Texts.EffectSet, std::string("\x01\x02\x03\x04\x05\x4d\x03", 7));

  const ToolRun list = Pack({"list", saver});
  ASSERT_EQ(list.status, 0) << list.err;
  // The listing is checked by substrings, including the column padding, the quoted extensions and
  // the about text shown with an escaped \n. This means that changing the spacing of list output
  // breaks these checks.
  for (const std::string want :
       {"PictureCount      4", "MusicCount        2", "Seconds           9", "ImageOrder        2",
        "GradientColor1    #102030", "BackgroundExt     \".jpeg\"", "0 Title        \"海边的风景\"",
        "1 AboutText    \"第一行\\n第二行\"", "11 EffectSet    1-5,77,3", "pictures (4)", "music (2)",
        "\".jpg\"", "\".bmp\"", "\".gif\"", "\".ico\"", "\".mid\"", "\".wav\""}) {
    EXPECT_NE(list.out.find(want), std::string::npos) << "missing " << want << " in\n" << list.out;
  }

  const ToolRun extracted = Pack({"extract", saver, Path("out")});
  ASSERT_EQ(extracted.status, 0) << extracted.err;
  // Each extracted member has to match its input byte for byte. Pictures and music are numbered in
  // the order given on the command line, and the three-digit width comes from the padding rule
  // tested further down.
  const std::pair<std::string, std::string> same[] = {
      {"out/picture-000.jpg", jpg},  {"out/picture-001.bmp", bmp},  {"out/picture-002.gif", gif},
      {"out/picture-003.ico", ico},  {"out/preview.bmp", preview},  {"out/background.jpeg", background},
      {"out/music-000.mid", music1}, {"out/music-001.wav", music2},
  };
  for (const auto& [got, original] : same) EXPECT_EQ(ReadBytes(Path(got)), ReadBytes(original)) << got;
  // There must be exactly eight entries: four pictures, the preview, the background and two
  // sounds, and nothing else.
  EXPECT_EQ(std::distance(fs::directory_iterator(Path("out")), fs::directory_iterator()), 8);

  const ToolRun verified = Pack({"verify", saver});
  // On failure, verify's report is printed from stdout, because verify writes its findings there.
  EXPECT_EQ(verified.status, 0) << verified.out;
}

// Each bad create has to exit with status 2 for a mistake on the command line, or status 1 for a
// file that cannot be used. Standard error has to name the culprit, and neither the output nor a
// leftover ".part" file may remain.
TEST_F(PackToolTest, BadInputToCreateIsNamedAndLeavesNoOutput) {
  Bytes cut = JpegFile(pattern);
  cut.resize(cut.size() / 2);
  const std::string broken = Write("in/broken.jpg", cut);
  // A file with JPEG content under a .bmp name, used to show that the preview's content is checked
  // and not only its extension.
  const std::string fakeBmp = Write("in/fake.bmp", JpegFile(pattern));
  const std::string jxl = Write("in/pic.jxl", Bytes(10, 1));
  const std::string text = Write("in/notes.txt", Bytes(10, 1));
  const std::string empty = Write("in/empty.jpg", Bytes());
  // A finished saver is not a player.
  ASSERT_EQ(Pack({"create", "-o", Path("in/saver"), "--player", player, jpg}).status, 0);

  struct Case {
    const char* name;
    std::vector<std::string> args;  // after "create -o OUT"
    const char* culprit;
    int status;
  } cases[] = {
      {"unknown picture extension", {"--player", player, jxl}, "pic.jxl", 2},
      {"unreadable picture", {"--player", player, Path("in/missing.jpg")}, "missing.jpg", 1},
      {"empty picture", {"--player", player, empty}, "empty.jpg", 1},
      {"corrupt picture", {"--player", player, broken}, "broken.jpg", 1},
      {"title GBK cannot hold", {"--player", player, "--title", "smile \xf0\x9f\x98\x80", jpg}, "--title", 2},
      {"about text GBK cannot hold", {"--player", player, "--about", "\xe2\x98\x83", jpg}, "U+2603", 2},
      {"speed out of range", {"--player", player, "--speed", "11", jpg}, "--speed", 2},
      {"seconds below one", {"--player", player, "--seconds", "0", jpg}, "--seconds", 2},
      {"gradient out of range", {"--player", player, "--gradient", "9", jpg}, "--gradient", 2},
      {"unknown order", {"--player", player, "--order", "zigzag", jpg}, "--order", 2},
      {"colour not #RRGGBB", {"--player", player, "--color1", "red", jpg}, "--color1", 2},
      {"effect out of range", {"--player", player, "--effects", "1-200", jpg}, "--effects", 2},
      {"preview that is not .bmp", {"--player", player, "--preview", jpg, jpg}, "--preview", 2},
      {"preview that is not a bitmap", {"--player", player, "--preview", fakeBmp, jpg}, "fake.bmp", 1},
      {"background that is not a picture", {"--player", player, "--background", text, jpg}, "notes.txt", 2},
      {"unknown music extension", {"--player", player, "--music", text, jpg}, "notes.txt", 2},
      {"missing music", {"--player", player, "--music", Path("in/gone.wav"), jpg}, "gone.wav", 1},
      {"missing player", {"--player", Path("in/noplayer"), jpg}, "noplayer", 1},
      {"player that is already a saver", {"--player", Path("in/saver"), jpg}, "already carries a package", 1},
      {"unknown option", {"--player", player, "--colour", "#000000", jpg}, "--colour", 2},
  };
  // Every case writes to the same bad.scr path. That is why both the output and its ".part" file
  // have to be missing after each run, or a stale file would hide a later failure.
  for (const Case& c : cases) {
    const std::string out = Path("bad.scr");
    std::vector<std::string> args = {"create", "-o", out};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun r = Pack(args);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.culprit), std::string::npos) << c.name << ": " << r.err;
    // A failed create must leave no output at the requested path.
    EXPECT_FALSE(fs::exists(out)) << c.name;
    EXPECT_FALSE(fs::exists(out + ".part")) << c.name;
  }
}

// What an author meets: titles from file names, symbols GBK lacks, what an
// error prints, files that are not regular, the size limit before decoding.
TEST_F(PackToolTest, AuthoringCases) {
  // A directory whose name has a picture extension, so the check fails on the file's type and not
  // on its extension.
  fs::create_directory(Path("in/folder.gif"));
  const std::string huge = Path("in/huge.wav");
  { std::ofstream(huge).put('R'); }
  // Only the size of the file matters: the case expects the over-2-GiB refusal and expects no
  // mention of the broken GIF, so the size is checked before any picture is decoded.
  fs::resize_file(huge, 2200LL * 1024 * 1024);  // sparse: no disk is used
  const std::string broken = Write("in/broken.gif", Bytes(50, 7));
  // The two help texts: an unknown option prints the usage, while a bad value only points at
  // --help. Cases below check that each appears where expected and is absent in the other kind of
  // error.
  const std::string usage = "usage: slidesaver-pack";
  const std::string pointer = "Run 'slidesaver-pack --help' for the usage.";

  struct Case {
    const char* name;
    std::string out;
    std::vector<std::string> args;  // after "create -o OUT --player PLAYER"
    int status;
    std::vector<std::string> errHas, errLacks;
    std::string title, about;  // as the saver's list shows them, when it is made
  };
  std::vector<Case> cases = {
      {"Korean output name",
       Path("한국어.scr"),
       {jpg},
       0,
       {"the title taken from the output name '한국어'", "titled '___'"},
       {},
       "\"___\"",
       ""},
      {"emoji output name", Path("smile-😀.scr"), {jpg}, 0, {"titled 'smile-_'"}, {}, "\"smile-_\"", ""},
      {"GBK output name", Path("海边.scr"), {jpg}, 0, {}, {"warning"}, "\"海边\"", ""},
      {"title GBK cannot hold",
       Path("t.scr"),
       {"--title", "a😀", jpg},
       2,
       {"--title: '😀' (U+1F600) cannot be written in GBK", pointer},
       {usage, "output name"},
       "",
       ""},
      {"symbols with stand-ins",
       Path("s.scr"),
       {"--about", "© 2026 Vistaloom® Slides™", jpg},
       0,
       {"warning: --about: GBK lacks '©', written '(C)', '®', written '(R)', '™', written 'TM'"},
       {},
       "\"s\"",
       "\"(C) 2026 Vistaloom(R) SlidesTM\""},
      {"letters with marks GBK lacks",
       Path("n.scr"),
       {"--title", "Noël 2026", jpg},
       0,
       {"warning: --title: GBK lacks 'ë', written 'e': \"Noel 2026\""},
       {},
       "\"Noel 2026\"",
       ""},
      {"other character GBK lacks",
       Path("o.scr"),
       {"--about", "© ☃", jpg},
       2,
       {"U+2603", pointer},
       {usage},
       "",
       ""},
      {"a wrong value points at --help",
       Path("v.scr"),
       {"--speed", "11", jpg},
       2,
       {"--speed", pointer},
       {usage},
       "",
       ""},
      {"an unknown option shows the usage",
       Path("u.scr"),
       {"--colour", "#000000", jpg},
       2,
       {"--colour", usage},
       {pointer},
       "",
       ""},
      {"a directory",
       Path("d.scr"),
       {Path("in/folder.gif")},
       1,
       {"folder.gif: not a regular file (a directory)"},
       {},
       "",
       ""},
      {"over 2 GiB before any decoding",
       Path("h.scr"),
       {"--music", huge, broken},
       1,
       {"larger than 2 GiB"},
       {"broken.gif"},
       "",
       ""},
  };
#ifndef _WIN32
  // Files that only a Unix file system has.
  const std::string fifo = Path("in/pipe.jpg");
  // Opening a FIFO that has no writer blocks, so this case finishes only if the tool checks the
  // file's type before it tries to read it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A symlink to /dev/zero, a device that never ends. A tool that read it would never finish, so
  // it has to be refused by its type under its .mid name.
  fs::create_symlink("/dev/zero", Path("in/zero.mid"));
  cases.push_back({"a FIFO is refused at once",
                   Path("f.scr"),
                   {fifo},
                   1,
                   {"pipe.jpg: not a regular file (a FIFO)"},
                   {usage},
                   "",
                   ""});
  cases.push_back({"a device",
                   Path("z.scr"),
                   {"--music", Path("in/zero.mid"), jpg},
                   1,
                   {"zero.mid: not a regular file (a device)"},
                   {},
                   "",
                   ""});
#endif
  // Every case writes to its own output name, so the check on whether the output exists is not
  // disturbed by earlier runs.
  for (const Case& c : cases) {
    std::vector<std::string> args = {"create", "-o", c.out, "--player", player};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun r = Pack(args);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    for (const std::string& s : c.errHas)
      EXPECT_NE(r.err.find(s), std::string::npos) << c.name << ": " << r.err;
    for (const std::string& s : c.errLacks)
      EXPECT_EQ(r.err.find(s), std::string::npos) << c.name << ": " << r.err;
    // The output exists exactly when create succeeded, whether the run failed with status 1 or 2.
    EXPECT_EQ(fs::exists(FilePath(c.out)), c.status == 0) << c.name;
    if (c.status != 0) continue;
    const ToolRun listed = Pack({"list", c.out});
    EXPECT_NE(listed.out.find("Title        " + c.title), std::string::npos) << c.name << ": " << listed.out;
    if (!c.about.empty()) {
      EXPECT_NE(listed.out.find("AboutText    " + c.about), std::string::npos)
          << c.name << ": " << listed.out;
    }
    // Not on a terminal: no progress, nothing but the warnings asked for.
    if (c.errHas.empty()) {
      // Tests run with standard error not on a terminal, so a clean run that expects no warnings
      // must write nothing there at all.
      EXPECT_EQ(r.err, "") << c.name;
    }
  }
}

// A picture whose data ends early: create refuses it, verify names the row.
TEST_F(PackToolTest, PicturesCutShortAreRefusedByCreateAndReportedByVerify) {
  // At 64 x 64 the cut files stop partway through the rows. A halved BMP is expected to stop at
  // row 31, as the case below states.
  const raster::Bitmap big = TestPattern(64, 64);
  // An RLE8 bitmap of 40 rows whose codes stop after 10, with no end code.
  Bytes rle = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0, 40, 0, 0, 0};
  // The 36 bytes of header that follow the file header give a 40 x 40 picture with 8 bits per
  // pixel, compressed with RLE8.
  Bytes info(36, 0);
  PutI32(info, 0, 40);
  PutI32(info, 4, 40);
  info[8] = 1, info[10] = 8;
  PutI32(info, 12, 1);
  PutI32(info, 28, 2);
  rle.insert(rle.end(), info.begin(), info.end());
  rle.insert(rle.end(), {0, 0, 0, 0, 255, 255, 255, 0});
  // There are ten rows of codes and no end-of-bitmap code, so the data runs out at row 10 of the
  // 40 that the header declares.
  for (int y = 0; y < 10; ++y) rle.insert(rle.end(), {40, 1, 0, 0});
  Bytes gif = GifFile(big), bmp = BmpFile(big), jpeg = JpegFile(big);
  // GIF and BMP are cut in half, and JPEG keeps three quarters of its bytes.
  gif.resize(gif.size() / 2), bmp.resize(bmp.size() / 2), jpeg.resize(jpeg.size() * 3 / 4);
  struct Case {
    const char* name;
    Bytes bytes;
    const char* says;
  } cases[] = {
      {"cut.gif", gif, "the GIF data ends at row"},
      {"cut.bmp", bmp, "the BMP data ends at row 31 of 64"},
      {"cut-rle.bmp", rle, "the RLE BMP data ends at row 10 of 40"},
#ifdef _WIN32
      {"cut.jpg", jpeg, "not a readable picture"},  // the imaging component names no row
#else
      {"cut.jpg", jpeg, "damaged JPEG picture (the data ends at row"},
#endif
  };
  // The same cut pictures are also gathered here. BuildSaver can then pack them without create's
  // checks, so that verify can be shown to find the same faults inside a saver.
  SaverParts parts;
  for (const Case& c : cases) {
    const std::string path = Write("in/" + std::string(c.name), c.bytes);
    parts.spec.Pictures.push_back({path, fs::path(path).extension().string()});
    const ToolRun r = Pack({"create", "-o", Path("cut.scr"), "--player", player, path});
    EXPECT_EQ(r.status, 1) << c.name;
    // The message has to start with the file's name followed by the decoder-free description. For
    // JPEG on Windows that description is the generic "not a readable picture".
    EXPECT_NE(r.err.find(std::string(c.name) + ": " + c.says), std::string::npos) << r.err;
    // Our message only; nothing from the decoders.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  // Verify reports pictures by their index in the package. Index i matches cases[i] because they
  // were pushed in the same order.
  const ToolRun verified = Pack({"verify", BuildSaver(Path("written.scr"), parts)});
  EXPECT_EQ(verified.status, 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_NE(verified.out.find("picture " + std::to_string(i) + ": " + cases[i].says), std::string::npos)
        << verified.out;
  }
}

// The help says what each choice does, in words.
TEST_F(PackToolTest, HelpSaysWhatTheFitOptionsAndGradientStylesAre) {
  // Help goes to stdout with status 0. Each option and gradient style has to be explained in
  // words, and not only named.
  const ToolRun r = Pack({"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* want : {"--stretch               stretch each picture over the whole screen",
                           "--resize                scale each picture to fit the screen, keeping its shape",
                           "--desktop-start         begin with a picture of the desktop", "1 top to bottom",
                           "2 left to right", "3 ellipse", "4 box", "5 mirrored top and bottom",
                           "6 mirrored left and", "7 four fans", "8 diagonal"}) {
    EXPECT_NE(r.out.find(want), std::string::npos) << want << " missing from\n" << r.out;
  }
}

// Two halves, red and blue, side by side or one over the other.
raster::Bitmap Halves(int w, int h, bool sideBySide) {
  // Red fills the left half (side by side) or the top half. Blue fills the rest. With odd sizes,
  // blue gets the extra column or row.
  raster::Bitmap bmp(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      bmp.Set(x, y, (sideBySide ? x < w / 2 : y < h / 2) ? 0xffd02020u : 0xff2020d0u);
  }
  return bmp;
}

// Pixels keep red in bits 16 to 23 and blue in the low byte, as 0xffd02020 shows with its 0xd0
// red. The wide margins allow for JPEG's lossy colours after scaling.
bool Reddish(raster::Pixel p) { return ((p >> 16) & 0xff) > 150 && (p & 0xff) < 100; }
bool Bluish(raster::Pixel p) { return (p & 0xff) > 150 && ((p >> 16) & 0xff) < 100; }

// --max-size: larger pictures are scaled down to fit, upright, as JPEG;
// pictures that fit are stored byte for byte.
TEST_F(PackToolTest, MaxSizeScalesLargerPicturesDownAndKeepsSmallerOnes) {
  // One case per picture. Scaled pictures keep their shape inside 100 x 100: 320 x 160 becomes 100
  // x 50, and 120 x 240 becomes 50 x 100. The rotated one is scaled from its upright size.
  // Pictures no larger than the box, including exactly 100 x 100, are kept.
  struct Case {
    const char* name;
    Bytes bytes;
    int width, height;  // stored in the saver
    bool kept;          // the file's own bytes
  };
  // Stored 240 x 120 turned a quarter (orientation 6): upright 120 x 240,
  // red on top.
  const Case cases[] = {
      {"landscape.bmp", BmpFile(Halves(320, 160, true)), 100, 50, false},
      {"portrait.jpg", JpegFile(Halves(120, 240, false)), 50, 100, false},
      {"small.gif", GifFile(Halves(80, 40, true)), 80, 40, true},
      {"exact.jpg", JpegFile(Halves(100, 100, true)), 100, 100, true},
      {"turned.jpg", JpegWithOrientation(Halves(240, 120, true), 6), 50, 100, false},
  };
  std::vector<std::string> args = {"create", "-o",         Path("m.scr"), "--player",
                                   player,   "--max-size", "100x100"};
  // The total input bytes of the three pictures expected to be scaled. The summary line is checked
  // against this total and against the sizes actually stored.
  long long before = 0;
  for (const Case& c : cases) {
    args.push_back(Write(std::string("in/") + c.name, c.bytes));
    if (!c.kept) before += static_cast<long long>(c.bytes.size());
  }
  const ToolRun r = Pack(args);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(Pack({"extract", Path("m.scr"), Path("out")}).status, 0);
  long long after = 0;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // A scaled picture is stored as JPEG whatever its input type, so it is extracted with .jpg. A
    // kept picture keeps its own extension.
    const std::string ext = c.kept ? fs::path(c.name).extension().string() : ".jpg";
    // Prefixing "00" gives the three-digit names used for five pictures. It would no longer match
    // with ten or more cases.
    const std::string member = Path("out/picture-00" + std::to_string(i) + ext);
    ASSERT_TRUE(fs::exists(member));
    const Bytes stored = ReadBytes(member);
    if (c.kept) {
      EXPECT_TRUE(stored == c.bytes);
      continue;
    }
    after += static_cast<long long>(stored.size());
    const raster::Bitmap got = pictures::LoadPicture(member);
    EXPECT_EQ(got.Width(), c.width);
    EXPECT_EQ(got.Height(), c.height);
    // Red stays where the upright picture has it.
    const bool sideBySide = c.width > c.height;
    EXPECT_TRUE(Reddish(got.At(c.width / 4, c.height / 4)));
    EXPECT_TRUE(
        Bluish(sideBySide ? got.At(c.width * 3 / 4, c.height / 4) : got.At(c.width / 4, c.height * 3 / 4)));
  }
  // Three of the five pictures are scaled, and the summary gives the byte totals before and after.
  EXPECT_NE(r.out.find("pictures: 3 pictures of 5 scaled down to fit 100x100, " + std::to_string(before) +
                       " bytes before, " + std::to_string(after) + " after"),
            std::string::npos)
      << r.out;

  // Without the option every picture is kept.
  args[5] = "--loop", args[6] = "--mute";
  ASSERT_EQ(Pack(args).status, 0);
  ASSERT_EQ(Pack({"extract", Path("m.scr"), Path("all")}).status, 0);
  EXPECT_TRUE(ReadBytes(Path("all/picture-000.bmp")) == cases[0].bytes);
  EXPECT_TRUE(ReadBytes(Path("all/picture-004.jpg")) == cases[4].bytes);
}

// What a person reads: the tool's name first, each file named once, a
// photo called what it is (not a saver) with the technical reason on the
// line after, counts in the singular for one.
TEST_F(PackToolTest, MessagesNameTheToolFirstAndEachFileOnce) {
  const std::string saver = Path("one.scr");
  const std::string missing = Path("nothere.scr");
  // The expected message when a plain picture is given instead of a saver: the tool's name and the
  // file come first, and the reason follows on an indented second line.
  const std::string notASaver = "slidesaver-pack: " + jpg +
                                ": not a saver (no saver package at its end)\n"
                                "  the file does not end in \"Quonderift\"\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    // An empty expected text means that stream is not compared, because messages about missing
    // files come from the system and vary.
    std::string out, err;  // exactly, or "" for anything
    std::string named;     // a file name that appears exactly once in out + err
  };
  const Case cases[] = {
      {{"verify", jpg}, 1, notASaver, "", jpg},
      {{"list", jpg}, 1, "", notASaver, jpg},
      {{"extract", jpg, Path("x")}, 1, "", notASaver, jpg},
      {{"verify", missing}, 1, "", "", missing},
      {{"list", missing}, 1, "", "", missing},
      {{"create", "-o", saver, "--player", player, "--music", music2, jpg},
       0,
       "",
       "",
       saver + ": 1 picture, 1 melody, "},
      {{"verify", saver}, 0, "slidesaver-pack: " + saver + ": the package is sound\n", "", saver},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const ToolRun r = Pack(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (!c.out.empty()) {
      EXPECT_EQ(r.out, c.out);
    }
    if (!c.err.empty()) {
      EXPECT_EQ(r.err, c.err);
    }
    const std::string all = r.out + r.err;
    EXPECT_NE(all.find(c.named), std::string::npos) << all;
    // Looking again after the first match makes sure the name does not appear a second time.
    EXPECT_EQ(all.find(c.named, all.find(c.named) + 1), std::string::npos) << all;
    // Every message line starts with the tool's name, or continues one.
    std::size_t at = 0;
    // Every complete line of standard error is checked. Text after the last newline is not
    // checked.
    for (std::size_t end; (end = r.err.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string line = r.err.substr(at, end - at);
      EXPECT_TRUE(line.rfind("slidesaver-pack: ", 0) == 0 || line.rfind("  ", 0) == 0) << line;
    }
  }
}

TEST_F(PackToolTest, ExtractedNamesArePaddedToTheWidestIndex) {
  // With 3 pictures the names still use three digits. With 1001 the highest index, 1000, has four
  // digits, so every name is padded to four, from picture-0000 to picture-1000.
  for (const std::size_t count : {std::size_t{3}, std::size_t{1001}}) {
    SaverParts parts;
    const std::string one = Write("in/one.gif", GifFile(TestPattern(2, 2)));
    // The same small GIF is reused for every entry, so 1001 pictures stay cheap to build.
    for (std::size_t i = 0; i < count; ++i) parts.spec.Pictures.push_back({one, ".gif"});
    const std::string saver = BuildSaver(Path("many.scr"), parts);
    const std::string dir = Path("out" + std::to_string(count));
    ASSERT_EQ(Pack({"extract", saver, dir}).status, 0) << count;
    const std::vector<std::string> want =
        count == 3 ? std::vector<std::string>{"picture-000.gif", "picture-002.gif"}
                   : std::vector<std::string>{"picture-0000.gif", "picture-0999.gif", "picture-1000.gif"};
    for (const std::string& name : want) EXPECT_TRUE(fs::exists(dir + "/" + name)) << name;
  }
}

TEST_F(PackToolTest, ThePlayerIsFoundBesideTheToolInTheBuildTreeOrOnPath) {
#ifdef _WIN32
  // The tool copy sits in a fake tree, so its search for a player can be tested against places
  // made only for this test.
  const std::string name = "slidesaver.scr", tool = Path("tree/tools/slidesaver-pack.exe");
#else
  const std::string name = "slidesaver", tool = Path("tree/tools/slidesaver-pack");
#endif
  fs::create_directories(Path("tree/tools"));
  fs::create_directories(Path("tree/app"));
  fs::create_directories(Path("path"));
  fs::copy_file(PackToolPath(), tool);
  // The copy has to be executable to run. Owner permissions are enough here.
  fs::permissions(tool, fs::perms::owner_all);
  const char* oldPath = std::getenv("PATH");
  struct Case {
    const char* name;
    // Each fake player is a shell script whose second line names the folder it sits in. The
    // finished saver begins with the player, so its first bytes show which one was chosen.
    std::vector<std::string> players;  // made, each a script that names itself
    const char* used;                  // "" for none found
  };
  const std::string beside = Path("tree/tools/") + name, inTree = Path("tree/app/") + name,
                    onPath = Path("path/") + name;
  // The cases add players one place at a time, to show the order of preference: beside the tool,
  // then the build tree's app folder, then PATH.
  const Case cases[] = {
      {"none anywhere", {}, ""},
      {"on PATH", {onPath}, "path"},
      {"in the build tree", {inTree, onPath}, "tree/app"},
      {"beside the tool", {beside, inTree, onPath}, "tree/tools"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Players from the previous case are removed first, so only this case's players can be found.
    for (const std::string& p : {beside, inTree, onPath}) fs::remove(p);
    for (const std::string& p : c.players) {
      WriteBytes(p, std::string("#!/bin/sh\n# ") + Relative(p) + "\n");
      fs::permissions(p, fs::perms::owner_all);
    }
    // Only our folder on Linux, so that a player installed in /usr/bin (the
    // Debian package) does not answer; the fake players name their shell
    // by its full path. Windows needs its own folders to start the tool.
    const std::string oldValue = oldPath ? oldPath : "";
#ifdef _WIN32
    // PATH is changed only for this one run and restored straight after, so later tests and other
    // cases see the original value.
    _putenv_s("PATH", (Path("path") + ";" + oldValue).c_str());
#else
    ::setenv("PATH", Path("path").c_str(), 1);
#endif
    const ToolRun r = Pack({"create", "-o", Path("a.scr"), jpg}, tool);
#ifdef _WIN32
    _putenv_s("PATH", oldValue.c_str());
#else
    ::setenv("PATH", oldValue.c_str(), 1);
#endif
    // With no player anywhere, create fails with status 1 and the message lists every place it
    // looked, and suggests --player.
    if (!*c.used) {
      EXPECT_EQ(r.status, 1);
      std::string err = r.err;  // Windows names its own paths with backslashes
      std::replace(err.begin(), err.end(), '\\', '/');
      for (std::string want : {beside, inTree, std::string("on PATH"), std::string("--player")}) {
        std::replace(want.begin(), want.end(), '\\', '/');
        EXPECT_NE(err.find(want), std::string::npos) << want << " in " << r.err;
      }
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes saver = ReadBytes(Path("a.scr"));
    // The 12 bytes of "#!/bin/sh\n# " plus the folder name: for "tree/app" that is 20 bytes. The
    // file name that follows in the script is not compared.
    const auto headSize = static_cast<std::ptrdiff_t>(12 + std::strlen(c.used));
    const std::string head(saver.begin(), saver.begin() + headSize);
    EXPECT_EQ(head, std::string("#!/bin/sh\n# ") + c.used);
    // No --title was given, so the title comes from the output's name, "a.scr" without its
    // extension.
    EXPECT_EQ(ReadPackageInfo(Path("a.scr")).Texts.Title, "a");  // the output's name
  }
}

TEST_F(PackToolTest, VerifyNamesEveryProblemOnItsOwnLine) {
  const std::string saver = Path("s.scr");
  ASSERT_EQ(Pack({"create", "-o", saver, "--player", player, "--preview", preview, "--music", music2, jpg,
                  bmp, gif})
                .status,
            0);
  Bytes b = ReadBytes(saver);
  const PackageInfo info = ReadPackageInfo(saver);
  // The fixed header fields are found by their offsets from the start of the trailer, the last
  // kTrailerSize bytes of the file.
  const std::size_t header = b.size() - kTrailerSize;
  const std::size_t entry0 = static_cast<std::size_t>(info.Layout.PictureBlock);
  // The five bytes are copied without their terminating NUL.
  std::copy_n("/../x", 5, b.begin() + static_cast<std::ptrdiff_t>(entry0 + 8));  // picture 0: bad Ext
  PutI32(b, entry0 + 16, static_cast<std::int32_t>(b.size()));                   // picture 1: outside
  // Style 9 is one past the largest of the eight gradient styles that the help lists.
  PutI32(b, header + 52, 9);                                                     // GradientStyle
  PutI32(b, header + 64, 0);                                                     // EffectSpeed
  b[static_cast<std::size_t>(info.Layout.TextBlock) + 2] = 0xff;                 // Title not GBK
  // The preview's data is the first thing in the package, so changing its first byte spoils the
  // BMP signature.
  b[static_cast<std::size_t>(info.Layout.PackageStart)] = 'X';                   // preview no longer BMP
  WriteBytes(saver, b);

  const ToolRun r = Pack({"verify", saver});
  EXPECT_EQ(r.status, 1);
  for (const char* want :
       {"picture 0: extension '/../x' cannot name a file", "picture 1: ", "GradientStyle 9 is outside 1..8",
        "EffectSpeed 0 is outside 1..10", "Title is not GBK text", "preview: "}) {
    EXPECT_NE(r.out.find(want), std::string::npos) << "missing " << want << " in\n" << r.out;
  }
  // Six faults were planted, so there must be six lines: verify has to report every problem on its
  // own line and not stop at the first one.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 6) << r.out;

  // Changing the final byte breaks the marker at the end of the file. The file is then no longer
  // recognised as a saver, and list fails too.
  b.back() = '!';
  WriteBytes(saver, b);
  const ToolRun gone = Pack({"verify", saver});
  EXPECT_EQ(gone.status, 1);
  EXPECT_NE(gone.out.find("Quonderift"), std::string::npos) << gone.out;
  EXPECT_EQ(Pack({"list", saver}).status, 1);
}

TEST_F(PackToolTest, VerifySaysAFileCutShortIsTruncated) {
  // A real program as the player (the tool itself), so its headers say
  // where it ends.
  const std::string saver = Path("s.scr");
  // The tool binary itself serves as the player, so the saver is exactly the tool followed by the
  // package. That is why the package size below is the difference in length.
  ASSERT_EQ(Pack({"create", "-o", saver, "--player", PackToolPath(), "--preview", preview, jpg, bmp}).status,
            0);
  const Bytes whole = ReadBytes(saver);
  const Bytes tool = ReadBytes(PackToolPath());
  const std::size_t package = whole.size() - tool.size();
  struct Case {
    const char* name;
    std::size_t keep;
    const char* want;
    int lines;
  };
  // Cuts inside the package, inside the player, and exactly at the player's end. Only the last is
  // reported as "not a saver", with its reason on a second line. Every other cut is reported as
  // truncated.
  const Case cases[] = {
      {"one byte short", whole.size() - 1, "truncated: ", 1},
      {"half the package", tool.size() + package / 2, "truncated: ", 1},
      {"inside the player", tool.size() / 2, "truncated: the file ends inside the player", 1},
      {"the player alone", tool.size(),
       "not a saver: a player without a saver package\n  the file does not end in \"Quonderift\"\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(Path("cut.scr"), Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.keep)));
    const ToolRun r = Pack({"verify", Path("cut.scr")});
    EXPECT_EQ(r.status, 1);
    // Finding the text at position 0 means stdout begins with the tool's name, the file and the
    // expected wording.
    EXPECT_EQ(r.out.rfind("slidesaver-pack: " + Path("cut.scr") + ": " + c.want, 0), 0u) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), c.lines) << r.out;
  }
}

TEST_F(PackToolTest, ASaverMadeWithoutAPreviewGetsTheFirstPictureOverItsBackground) {
  // Solid colours so that each probed pixel is clearly red, blue or green. The blue matches the
  // #0000A0 background set below.
  const raster::COLORREF red = raster::RGB(220, 30, 30), blue = raster::RGB(0, 0, 160), green = raster::RGB(30, 200, 60);
  const std::string wide = Write("in/wide.bmp", BmpFile(raster::Bitmap(400, 100, raster::PixelFromColor(red))));
  const std::string small = Write("in/small.bmp", BmpFile(raster::Bitmap(300, 200, raster::PixelFromColor(red))));
  const std::string tile = Write("in/tile.bmp", BmpFile(raster::Bitmap(16, 16, raster::PixelFromColor(green))));
  // Gradient style 1 with the same colour at both ends gives a flat blue background, so any pixel
  // not covered by a picture reads as exactly blue.
  const std::vector<std::string> flatBlue = {"--gradient", "1", "--color1", "#0000A0", "--color2", "#0000A0"};
  struct Probe {
    int x, y;
    raster::COLORREF color;
  };
  struct Case {
    const char* name;
    std::vector<std::string> args;  // besides the flat blue background
    std::vector<Probe> probes;      // empty: no preview at all
  };
  // The drawn preview is 152 x 112. Fitted, 400 x 100 scales by 0.38 to 152 x 38, which covers
  // rows 37 to 74, so rows 10 and 100 stay blue. At its own size on a screen ten times larger, 300
  // x 200 becomes 30 x 20 centred at x 61 to 90 and y 46 to 65.
  const Case cases[] = {
      // 400 x 100 fitted to the 152 x 112 pane's shape: a band 38 high across the middle.
      {"fitted", {"--resize", wide}, {{76, 56, red}, {0, 56, red}, {76, 10, blue}, {76, 100, blue}}},
      {"stretched", {"--stretch", wide}, {{0, 0, red}, {151, 111, red}, {76, 56, red}}},
      // At its own size on a screen of ten times the pane: 30 x 20 in the middle.
      {"own size", {small}, {{76, 56, red}, {62, 47, red}, {58, 56, blue}, {76, 44, blue}}},
      {"over a tiled background", {"--background", tile, small}, {{76, 56, red}, {2, 2, green}}},
      {"no pictures", {"--music", music2}, {{0, 0, blue}, {76, 56, blue}}},
      {"--no-preview", {"--no-preview", small}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case extracts into the same folder, so it is cleared first to keep an old preview from
    // being read.
    fs::remove_all(Path("out"));
    std::vector<std::string> args = {"create", "-o", Path("s.scr"), "--player", player};
    args.insert(args.end(), flatBlue.begin(), flatBlue.end());
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun made = Pack(args);
    ASSERT_EQ(made.status, 0) << made.err;
    // Create reports the preview it drew only when a preview is made. With --no-preview the report
    // is absent.
    EXPECT_EQ(made.out.find("preview:") != std::string::npos, !c.probes.empty()) << made.out;
    // Only the music-only case packs no pictures. It is the only one whose first argument is
    // --music, and it must be the only one with the warning.
    EXPECT_EQ(made.err.find("warning: no pictures") != std::string::npos, c.args[0] == "--music") << made.err;
    EXPECT_FALSE(fs::exists(Path("s.scr.preview.bmp"))) << "the drawn preview's file is gone";
    // A preview size of zero is stored exactly when --no-preview was given. With no pictures, a
    // plain background preview is still drawn.
    EXPECT_EQ(ReadPackageInfo(Path("s.scr")).Header.PreviewSize == 0, c.probes.empty());
    if (c.probes.empty()) continue;
    ASSERT_EQ(Pack({"extract", Path("s.scr"), Path("out")}).status, 0);
    const raster::Bitmap preview = pictures::LoadPicture(Path("out/preview.bmp"));
    ASSERT_EQ(preview.Width(), 152);
    ASSERT_EQ(preview.Height(), 112);
    for (const Probe& p : c.probes) {
      EXPECT_EQ(raster::ColorFromPixel(preview.At(p.x, p.y)), p.color) << p.x << "," << p.y;
    }
  }
  const ToolRun both =
      Pack({"create", "-o", Path("s.scr"), "--player", player, "--preview", preview, "--no-preview", small});
  EXPECT_EQ(both.status, 2) << both.err;
}

}  // namespace
}  // namespace slidesaver::testing
