/*
 * Runs the built slidesaver-render tool through the shell and checks what it writes. Its gradients
 * must match, byte for byte, the in-process painter encoded the same way, and a PPM's header and
 * one sampled pixel are checked. Bad arguments must be refused with no file left, the demo assets
 * must read back through the picture decoders with consistent header arithmetic, and error text
 * must match exactly. Each test gets a fresh directory under the system temp path, named by
 * process id, created in SetUp and removed whole in TearDown; every tool run writes into it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "gradient/gradient.h"
#include "platform/pictures/imagefile.h"
#include "platform/pictures/picture.h"

namespace {

namespace fs = std::filesystem;

// Path to the tool in the build tree; SLIDESAVER_BINARY_DIR comes from the build.
const std::string kRender = std::string(SLIDESAVER_BINARY_DIR) + "/tools/slidesaver-render";

// Returns the tool's exit code and discards its error output. The args pass through the shell,
// which is why the colours are single-quoted: an unquoted word starting with # would begin a shell
// comment.
int RunRender(const std::string& args) {
  return WEXITSTATUS(std::system((kRender + " " + args + " 2>/dev/null").c_str()));
}

std::vector<unsigned char> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RenderGradient : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps concurrent runs of this suite from sharing a directory.
    dir_ = fs::temp_directory_path() / ("render-test-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(RenderGradient, WritesTheSameGradientAsThePainterInEveryFormat) {
  for (int style = 1; style <= 8; ++style) {
    // Appended, not "g" + std::to_string(...): GCC 12 reports a bogus
    // -Wrestrict overlap for a literal put in front of a temporary string.
    fs::path bmp = dir_ / "g";
    bmp += std::to_string(style) + ".bmp";
    ASSERT_EQ(RunRender("gradient --style " + std::to_string(style) +
                        " --size 80x60 --from '#ff0000' --to '#0000ff' -o " + bmp.string()),
              0);
    // Paints the same 80x60 gradient in process, picking the style by the same number given to
    // --style, and encodes it as BMP for a byte comparison.
    raster::Bitmap expect(80, 60);
    raster::Canvas c(expect);
    slidesaver::GradientFill(c, slidesaver::GradientStyleMap[static_cast<std::size_t>(style)],
                             raster::RGB(255, 0, 0), raster::RGB(0, 0, 255), {0, 0, 80, 60});
    EXPECT_EQ(ReadAll(bmp), pictures::EncodeBmp(expect)) << style;
  }
  const fs::path ppm = dir_ / "g.ppm", png = dir_ / "g.png";
  ASSERT_EQ(RunRender("gradient --style 2 --size 800x600 --from '#FF0000' --to '#0000FF' -o " + ppm.string()),
            0);
  const auto data = ReadAll(ppm);
  const std::string head = "P6\n800 600\n255\n";
  // The header is 15 bytes, so an 800x600 RGB file must be exactly 15 + 800*600*3 = 1440015 bytes.
  ASSERT_EQ(data.size(), head.size() + 800 * 600 * 3);
  EXPECT_EQ(std::string(data.begin(), data.begin() + static_cast<long>(head.size())), head);
  // Band 3 of red to blue at x = 9: red 252, blue 3.
  const std::size_t at = head.size() + (300 * 800 + 9) * 3;
  // Row 300 of 600 is the middle row, so the offset is 15 + (300*800 + 9)*3 = 720042. Green stays
  // 0 because neither end colour has any.
  EXPECT_EQ(data[at], 252);
  EXPECT_EQ(data[at + 1], 0);
  EXPECT_EQ(data[at + 2], 3);
  ASSERT_EQ(RunRender("gradient --style 7 --size 64x48 --from '#102030' --to '#f0e0d0' -o " + png.string()),
            0);
  const auto pngData = ReadAll(png);
  ASSERT_GT(pngData.size(), 8u);
  // A PNG starts with byte 0x89 followed by the letters PNG, so bytes 1 to 3 are compared.
  EXPECT_EQ(std::string(pngData.begin() + 1, pngData.begin() + 4), "PNG");
}

TEST_F(RenderGradient, RefusesBadArgumentsWithoutLeavingAFile) {
  const std::string out = (dir_ / "x.png").string();
  // Each line has one fault: style 0 or 9 outside the 1 to 8 rendered above, a size without a
  // height, a zero width, a colour name instead of hex, no output path, an unknown option, a .tga
  // output, or an unknown command.
  const std::string bad[] = {
      "gradient --style 0 --size 8x8 --from '#000000' --to '#ffffff' -o " + out,
      "gradient --style 9 --size 8x8 --from '#000000' --to '#ffffff' -o " + out,
      "gradient --style 1 --size 8 --from '#000000' --to '#ffffff' -o " + out,
      "gradient --style 1 --size 0x8 --from '#000000' --to '#ffffff' -o " + out,
      "gradient --style 1 --size 8x8 --from 'red' --to '#ffffff' -o " + out,
      "gradient --style 1 --size 8x8 --from '#000000' --to '#ffffff'",
      "gradient --style 1 --size 8x8 --from '#000000' --to '#ffffff' --bogus 1 -o " + out,
      "gradient --style 1 --size 8x8 --from '#000000' --to '#ffffff' -o " + (dir_ / "x.tga").string(),
      "nosuchcommand",
  };
  for (const std::string& args : bad) {
    EXPECT_NE(RunRender(args), 0) << args;
  }
  // None of the refused runs may leave x.png or x.tga in the otherwise empty directory.
  EXPECT_TRUE(fs::is_empty(dir_));
  // An output inside a directory that does not exist must fail too. It is checked separately
  // because its path lies outside dir_.
  EXPECT_NE(
      RunRender("gradient --style 1 --size 8x8 --from '#000000' --to '#ffffff' -o /nonexistent-dir/x.bmp"),
      0);
}

// The demo's content: every picture loads through the player's own decoders
// at its size and is no flat fill, the GIF within its palette; the tune is a
// well-formed one-track MIDI file and the chimes a PCM WAV whose header
// matches its data.
TEST_F(RenderGradient, DemoAssetsAreWhatThePlayerReads) {
  // The tool's standard output is discarded; the assets go to a demo subdirectory.
  ASSERT_EQ(RunRender("demo-assets " + (dir_ / "demo").string() + " >/dev/null"), 0);
  struct Picture {
    const char* name;
    int w, h;
  } pictures[] = {{"lake-at-sunset.jpg", 1920, 1080},
                  {"summer-meadow.bmp", 1024, 768},
                  {"moonlit-peaks.gif", 640, 480},
                  {"misty-forest.jpg", 600, 900},
                  {"preview.bmp", 152, 112}};
  for (const Picture& p : pictures) {
    const raster::Bitmap bmp = pictures::LoadPicture((dir_ / "demo" / p.name).string());
    EXPECT_EQ(bmp.Width(), p.w) << p.name;
    EXPECT_EQ(bmp.Height(), p.h) << p.name;
    // More than 12 distinct colours shows the picture is not a flat fill; a GIF must also fit
    // within a 256-entry palette.
    const std::set<raster::Pixel> colours(bmp.Pixels().begin(), bmp.Pixels().end());
    EXPECT_GT(colours.size(), 12u) << p.name;
    if (std::string(p.name).ends_with(".gif")) {
      EXPECT_LE(colours.size(), 256u) << p.name;
    }
  }
  // Reads n bytes starting at at as a big-endian number, the byte order MIDI headers use. at()
  // throws rather than reading past the end.
  const auto big = [](const std::vector<unsigned char>& b, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | b.at(at + static_cast<std::size_t>(i));
    return v;
  };
  // The same read for little-endian fields, as RIFF and WAV store them; the loop runs from the
  // last byte down.
  const auto little = [](const std::vector<unsigned char>& b, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = n; i-- > 0;) v = v << 8 | b.at(at + static_cast<std::size_t>(i));
    return v;
  };
  const std::vector<unsigned char> midi = ReadAll(dir_ / "demo" / "demo-tune.mid");
  ASSERT_GT(midi.size(), 22u);
  EXPECT_EQ(std::string(midi.begin(), midi.begin() + 4), "MThd");
  EXPECT_EQ(big(midi, 8, 2), 0u);   // format 0
  EXPECT_EQ(big(midi, 10, 2), 1u);  // one track
  EXPECT_EQ(std::string(midi.begin() + 14, midi.begin() + 18), "MTrk");
  // The header chunk is 14 bytes and the track chunk's name and length add 8 more, so a single
  // track's length must be the file size minus 22.
  EXPECT_EQ(big(midi, 18, 4), midi.size() - 22);
  const std::vector<unsigned char> endOfTrack = {0xff, 0x2f, 0};
  // The track must end with the end-of-track meta event.
  EXPECT_EQ(std::vector<unsigned char>(midi.end() - 3, midi.end()), endOfTrack);

  const std::vector<unsigned char> wav = ReadAll(dir_ / "demo" / "chimes.wav");
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  // The RIFF size counts everything after its own 8-byte tag and size field.
  EXPECT_EQ(little(wav, 4, 4), wav.size() - 8);
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(little(wav, 20, 2), 1u);   // PCM
  EXPECT_EQ(little(wav, 22, 2), 1u);   // mono
  EXPECT_EQ(little(wav, 34, 2), 16u);  // bits
  // The data size at offset 40 must cover the rest of the file, which holds only for the plain
  // 44-byte header with no extra chunks.
  EXPECT_EQ(little(wav, 40, 4), wav.size() - 44);
  // Data bytes divided by the byte rate at offset 28 give the length; for instance, 176400 bytes
  // at 44100 bytes a second is 4 seconds.
  const double seconds = static_cast<double>(little(wav, 40, 4)) / little(wav, 28, 4);
  EXPECT_GT(seconds, 2.0);
  EXPECT_LT(seconds, 10.0);
}

// The tool's messages name each file once, and call a photo what it is.
TEST_F(RenderGradient, MessagesNameEachFileOnceAndSayWhatIsNoSaver) {
  const fs::path photo = dir_ / "photo.jpg";
  {
    // An 8x8 picture of one colour, written as a real JPEG so the tool is handed a photo rather
    // than a missing file.
    const std::vector<unsigned char> jpeg = pictures::EncodeJpeg(raster::Bitmap(8, 8, 0xff336699u), 90);
    std::ofstream(photo, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
  }
  const std::string missing = (dir_ / "nothere.scr").string();
  struct Case {
    std::string args, err;
  };
  // Error text must match exactly, newlines included. A missing saver gives the system's reason,
  // and a photo is named once with a second, indented line. A missing picture for transition is
  // named with no reason added.
  const Case cases[] = {
      {"video " + missing + " -o " + (dir_ / "a.mp4").string(),
       "slidesaver-render: cannot open " + missing + ": No such file or directory\n"},
      {"video " + photo.string() + " -o " + (dir_ / "a.mp4").string(),
       "slidesaver-render: " + photo.string() +
           ": not a saver (no saver package at its end)\n  the file does not end in \"Quonderift\"\n"},
      {"transition --effect 1 --size 8x8 --steps 4 --from " + (dir_ / "nothere.png").string(),
       "slidesaver-render: cannot open " + (dir_ / "nothere.png").string() + "\n"},
  };
  for (const Case& c : cases) {
    const fs::path err = dir_ / "err.txt";
    // Unlike RunRender, this sends stderr to a file for comparison, and the exit code must be
    // exactly 1.
    const int status = WEXITSTATUS(std::system((kRender + " " + c.args + " 2>" + err.string()).c_str()));
    EXPECT_EQ(status, 1) << c.args;
    const std::vector<unsigned char> got = ReadAll(err);
    EXPECT_EQ(std::string(got.begin(), got.end()), c.err) << c.args;
  }
}

}  // namespace
