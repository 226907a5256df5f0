// slidesaver-pack create with photos as phones, cameras and the web write
// them: each converted to a JPEG or PNG the players show, one line each,
// and a bad one refused by name with nothing written.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/pictures/picture.h"
#include "tests/package/fixtures.h"
#include "tests/tools/common/photo_inputs.h"

namespace slidesaver::testing {
namespace {

// Result of one tool run: the exit status, which stays -1 until Pack fills it in, and the text of
// both output streams.
struct ToolRun {
  int status = -1;
  std::string out, err;
};

class PackPhotosTest : public SandboxTest {
 protected:
  // Runs the pack tool with args and sends its output streams to the sandbox files "stdout" and
  // "stderr", then reads them back. Each call leaves those two files behind and overwrites the
  // previous ones.
  ToolRun Pack(std::vector<std::string> args) {
    args.insert(args.begin(), PackToolPath());
    ToolRun r;
    r.status = RunProgram(args, Path("stdout"), Path("stderr"));
    const Bytes o = ReadBytes(Path("stdout")), e = ReadBytes(Path("stderr"));
    r.out.assign(o.begin(), o.end());
    r.err.assign(e.begin(), e.end());
    return r;
  }

  // Builds a 64x48 photo by running the given command lines. Because gtest's ASSERT only returns
  // from this helper, a failure here marks the test failed but the caller keeps going.
  void Make(const std::string& name, const std::vector<std::vector<std::string>>& commands) {
    ASSERT_EQ(MakePhoto(root_, name, 64, 48, commands), "");
  }

  // Writes a 4000-byte player file filled with 0xcc and returns its path for --player.
  std::string Player() { return Write("player", Bytes(4000, 0xcc)); }
};

const std::vector<std::string> kHeifEnc = {"heif-enc", "-q", "90", "%png", "-o", "%out"};

TEST_F(PackPhotosTest, EveryPhotoIsStoredUprightAndSaysWhatItBecame) {
  // EXIF orientation 6 is a quarter turn, so this 64x48 source is expected back as 48x64 below.
  Make("IMG_0001.HEIC",
       {kHeifEnc, {"exiftool", "-q", "-overwrite_original", "-n", "-Orientation=6", "%out"}});
  Make("cut.WEBP", {{"cwebp", "-quiet", "-q", "90", "-exact", "%apng", "-o", "%out"}});
  Make("turned.avif", {{"avifenc", "-s", "10", "--min", "0", "--max", "8", "--irot", "1", "%png", "%out"},
                       {"exiftool", "-q", "-overwrite_original", "-n", "-Orientation=6", "%out"}});
  // Written through a PPM, then recompressed with LZW and horizontal predictor 2.
  Make("scan.tif", {{"ppm2tiff", "%ppm", "%tmp"}, {"tiffcp", "-c", "lzw:2", "%tmp", "%out"}});
  const std::string saver = Path("photos.scr");
  const ToolRun made = Pack({"create", "-o", saver, "--player", Player(), "--no-preview",
                             Path("IMG_0001.HEIC"), Path("cut.WEBP"), Path("turned.avif"), Path("scan.tif")});
  ASSERT_EQ(made.status, 0) << made.err;
  // Compares every line before the saver's own path: one per photo in command-line order, then the
  // start of the last line, which must begin with the sandbox root.
  EXPECT_EQ(made.out.substr(0, made.out.find("photos.scr")),
            "IMG_0001.HEIC \u2192 IMG_0001.jpg, 48x64\n"
            "cut.WEBP \u2192 cut.png, 64x48\n"
            "turned.avif \u2192 turned.jpg, 48x64\n"
            "scan.tif \u2192 scan.jpg, 64x48\n" +
                root_ + "/");
  const ToolRun verified = Pack({"verify", saver});
  EXPECT_EQ(verified.status, 0) << verified.out << verified.err;

  const ToolRun extracted = Pack({"extract", saver, Path("out")});
  ASSERT_EQ(extracted.status, 0) << extracted.err;
  struct Stored {
    const char* file;
    int w, h;
    raster::Pixel quadrants[4];
  };
  // Extracted pictures are numbered in command-line order. The photos that carry a rotation list
  // their quadrant colours in a different order from the upright ones, which is how being stored
  // upright is checked. Only the WebP with transparency stays a PNG.
  const Stored stored[] = {
      {"out/picture-000.jpg", 48, 64, {kBlue, kRed, kWhite, kGreen}},
      {"out/picture-001.png", 64, 48, {kRed, kGreen, kBlue, kClear}},
      {"out/picture-002.jpg", 48, 64, {kGreen, kWhite, kRed, kBlue}},
      {"out/picture-003.jpg", 64, 48, {kRed, kGreen, kBlue, kWhite}},
  };
  for (const Stored& s : stored) {
    SCOPED_TRACE(s.file);
    const raster::Bitmap back = pictures::LoadPicture(Path(s.file));
    ASSERT_EQ(back.Width(), s.w);
    ASSERT_EQ(back.Height(), s.h);
    raster::Pixel colours[4];
    // The players show the PNG's colours: the transparent part's are the
    // black the source held (cwebp -exact keeps them). Its alpha is
    // checked below.
    for (int q = 0; q < 4; ++q) colours[q] = (s.quadrants[q] >> 24) == 0 ? 0xff000000u : s.quadrants[q];
    EXPECT_EQ(QuadrantsDiffer(back, colours), "");
  }
  const Bytes png = ReadBytes(Path("out/picture-001.png"));
  ASSERT_GT(png.size(), 26u);
  // Byte 25 is the IHDR colour type: after the 8 signature bytes come length, type, width and
  // height of 4 bytes each, then bit depth. Type 6 means RGBA. The size check above keeps this
  // read in range.
  EXPECT_EQ(png[25], 6) << "a PNG with an alpha channel";
  // Nothing converted is left beside the saver.
  for (const std::string& f : AllFiles()) EXPECT_EQ(f.find(".photo-"), std::string::npos) << f;
}

struct BadInput {
  const char* label;
  const char* file;
  const char* reason;
};

TEST_F(PackPhotosTest, ABadPhotoIsRefusedByNameAndNothingIsWritten) {
  Make("good.webp", {{"cwebp", "-quiet", "%png", "-o", "%out"}});
  Make("cut.heic", {kHeifEnc});
  const Bytes whole = ReadBytes(Path("cut.heic"));
  // Keeps only the first half of the HEIC's bytes; for example, a 10001-byte file becomes 5000
  // bytes.
  WriteBytes(Path("cut.heic"),
             Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2)));
  WriteBytes(Path("notes.webp"), std::string("These are notes, not a picture.\n"));
  const BadInput bad[] = {{"truncated HEIC", "cut.heic", "libheif: "},
                          {"text named .webp", "notes.webp", "libwebp: "}};
  const std::string player = Player();
  for (const BadInput& b : bad) {
    SCOPED_TRACE(b.label);
    // Snapshot of the sandbox before the run, compared afterwards to show that create wrote
    // nothing, not even s.scr.
    const std::vector<std::string> before = AllFiles();
    const ToolRun r =
        Pack({"create", "-o", Path("s.scr"), "--player", player, Path("good.webp"), Path(b.file)});
    EXPECT_NE(r.status, 0);
    // Position 0 means the message starts with the tool name, the photo's full path and the
    // decoding library's prefix.
    EXPECT_EQ(r.err.find("slidesaver-pack: picture " + Path(b.file) + ": " + b.reason), 0u) << r.err;
    // A single newline keeps the refusal to one line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    std::vector<std::string> after = AllFiles();
    // Pack's own output files are dropped from both lists, because the first run of the loop
    // creates them and they would otherwise show as new.
    after.erase(std::remove_if(after.begin(), after.end(),
                               [](const std::string& f) { return f == "stdout" || f == "stderr"; }),
                after.end());
    std::vector<std::string> expected = before;
    expected.erase(std::remove_if(expected.begin(), expected.end(),
                                  [](const std::string& f) { return f == "stdout" || f == "stderr"; }),
                   expected.end());
    EXPECT_EQ(after, expected);
  }
}

// A .jxl file must be refused, and the message must list the photo extensions that are accepted.
TEST_F(PackPhotosTest, TheMessageForAnUnknownExtensionNamesThePhotoFormats) {
  WriteBytes(Path("x.jxl"), std::string("x"));
  const ToolRun r = Pack({"create", "-o", Path("s.scr"), "--player", Player(), Path("x.jxl")});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find(".heic .heif .webp .avif .tif .tiff"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace slidesaver::testing
