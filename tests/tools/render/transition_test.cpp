/*
 * Runs the slidesaver-render tool's transition and sheet commands through the shell. It checks the
 * counts line the tool prints, the frame files it writes, that a seed makes frames repeat, and
 * that given pictures are drawn. It also checks that bad arguments and unwritable frames fail.
 * Each test gets its own temp directory named by process id; Run sends both streams into files
 * there and reads them back, and Save writes fixture pictures into it.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/pictures/imagefile.h"
#include "tests/transitions/tagged_pictures.h"

namespace slidesaver::testing {
namespace {

namespace fs = std::filesystem;

const std::string kRender = std::string(SLIDESAVER_BINARY_DIR) + "/tools/slidesaver-render";

struct Result {
  int status;
  std::string out, err;
};

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RenderTransitionTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("render-transition-test-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Returns the exit code with the text of both streams; each call overwrites the previous stdout
  // and stderr files.
  Result Run(const std::string& args) {
    const fs::path out = dir_ / "stdout", err = dir_ / "stderr";
    const int rc = std::system((kRender + " " + args + " >" + out.string() + " 2>" + err.string()).c_str());
    return {WEXITSTATUS(rc), ReadText(out), ReadText(err)};
  }
  // Files in d, sorted.
  static std::vector<std::string> Files(const fs::path& d) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(d)) names.push_back(e.path().filename().string());
    // Directory order is unspecified, so sorting makes the name checks and the frame concatenation
    // in SameSeedSameFrames repeatable.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Returns the path even when saving fails; the failure is recorded along with the error text.
  std::string Save(const raster::Bitmap& b, const std::string& name) {
    const std::string path = (dir_ / name).string();
    std::string error;
    EXPECT_TRUE(pictures::SaveImageFile(b, path, &error)) << error;
    return path;
  }
  fs::path dir_;
};

TEST_F(RenderTransitionTool, CountsFramesAndWritesWhatAViewerSees) {
  // Effect 23 at the panel preview's size: 32 frames, 31 message points.
  const Result r = Run("transition --effect 23 --size 119x95 --steps 32 --delay 50 --frames " +
                       (dir_ / "f").string() + " --format bmp");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "frames=31 sleeps=31\n");
  const std::vector<std::string> files = Files(dir_ / "f");
  // 31 frame files plus the final picture make 32. "final" sorts before "frame-" because i
  // precedes r, so it comes first.
  ASSERT_EQ(files.size(), 32u);
  EXPECT_EQ(files.front(), "final.bmp");
  EXPECT_EQ(files[1], "frame-0001.bmp");
  EXPECT_EQ(files.back(), "frame-0031.bmp");

  // Stopping after 3 frames reports 3 of each, and 0 steps draw nothing.
  EXPECT_EQ(Run("transition --effect 23 --size 119x95 --steps 32 --abort-after 3").out,
            "frames=3 sleeps=3\n");
  EXPECT_EQ(Run("transition --effect 0 --size 119x95 --steps 0").out, "frames=0 sleeps=0\n");
}

TEST_F(RenderTransitionTool, DrawsFromOnePictureFileToTheOther) {
  // Same-size pictures are used as they are, so every frame of an unfold
  // effect holds only their own pixels in place, and the final is the new one.
  const raster::Bitmap from = TaggedPicture(40, 30, false), to = TaggedPicture(40, 30, true);
  const std::string fromFile = Save(from, "from.bmp"), toFile = Save(to, "to.png");
  const Result r = Run("transition --effect 47 --size 40x30 --steps 8 --from " + fromFile + " --to " +
                       toFile + " --frames " + (dir_ / "f").string() + " --format ppm");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "frames=15 sleeps=15\n");
  // The new picture saved as PPM by the same library gives the bytes the tool's final frame must
  // have, while the first frame must still differ from it.
  const std::string expectFinal = ReadText(Save(to, "expect.ppm"));
  EXPECT_EQ(ReadText(dir_ / "f" / "final.ppm"), expectFinal);
  EXPECT_NE(ReadText(dir_ / "f" / "frame-0001.ppm"), expectFinal);
}

TEST_F(RenderTransitionTool, SameSeedSameFrames) {
  // Renders into a subdirectory and joins all its files in name order, so two runs match only if
  // every frame's bytes match.
  const auto frames = [&](const std::string& seed, const std::string& sub) {
    EXPECT_EQ(Run("transition --effect -1 --size 64x48 --steps 8 --seed " + seed + " --frames " +
                  (dir_ / sub).string())
                  .status,
              0);
    std::string all;
    for (const std::string& f : Files(dir_ / sub)) all += ReadText(dir_ / sub / f);
    return all;
  };
  // Identical arguments apart from the directory, including seed 1234, must give identical frames.
  EXPECT_EQ(frames("1234", "a"), frames("1234", "b"));
}

TEST_F(RenderTransitionTool, SheetsAreWritten) {
  const fs::path one = dir_ / "one.png";
  const Result r = Run("sheet --effect 33 --size 160x120 --steps 8 -o " + one.string());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string png = ReadText(one);
  ASSERT_GT(png.size(), 8u);
  // Bytes 1 to 3 of a PNG signature spell PNG after the leading 0x89.
  EXPECT_EQ(png.substr(1, 3), "PNG");
}

TEST_F(RenderTransitionTool, RefusesBadArguments) {
  // Each line has one fault: a required option missing, a negative or non-numeric value, an abort
  // count of 0, an unsupported frame format, a missing source picture, or a sheet given --all
  // together with --effect or given no output.
  const std::string bad[] = {
      "transition --size 64x48 --steps 8",   // no effect
      "transition --effect 5 --steps 8",     // no size
      "transition --effect 5 --size 64x48",  // no steps
      "transition --effect 5 --size 64x48 --steps -1",
      "transition --effect x --size 64x48 --steps 8",
      "transition --effect 5 --size 64x48 --steps 8 --abort-after 0",
      "transition --effect 5 --size 64x48 --steps 8 --format gif --frames " + (dir_ / "g").string(),
      "transition --effect 5 --size 64x48 --steps 8 --from " + (dir_ / "missing.bmp").string(),
      "sheet --all --effect 3 -o " + (dir_ / "s").string(),
      "sheet --effect 3",
  };
  for (const std::string& args : bad) EXPECT_NE(Run(args).status, 0) << args;
  // A frame that cannot be written (a directory stands in its place) fails
  // the command instead of vanishing into the engine's guard.
  fs::create_directories(dir_ / "f" / "frame-0002.png");
  const Result r = Run("transition --effect 5 --size 64x48 --steps 8 --frames " + (dir_ / "f").string());
  EXPECT_NE(r.status, 0);
  // A failed run prints no counts line.
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace slidesaver::testing
