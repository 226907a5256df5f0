// Sweep effects 101 to 108: the block's positions along the spiral, the
// frame counts and the frame limit.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "tests/transitions/effect_frames.h"
#include "transitions/trans.h"

namespace slidesaver {
namespace {

using raster::Point;
using testing::FrameCheckHost;
using testing::RunFamily;
using testing::Scene;

struct SweepCase {
  const char* name;
  int kind, w, h, n;
  std::vector<Point> firstBlocks;  // top-left corners of the first blocks
  int frames;
  Point lastBlock;
};

const SweepCase kSweepCases[] = {
    // BW = 100, BH = 75, Speed = 150; runs clamp to bounds one pixel outside.
    {"Inward",
     1,
     800,
     600,
     16,
     {{0, 0},
      {150, 0},
      {300, 0},
      {450, 0},
      {600, 0},
      {701, 0},
      {701, 150},
      {701, 300},
      {701, 450},
      {701, 526},
      {551, 526}},
     47,
     {401, 301}},
    {"Outward", 2, 800, 600, 16, {{300, 225}, {400, 225}, {400, 300}, {300, 300}, {300, 150}}, 42, {0, 75}},
    {"OutwardKind5",
     5,
     800,
     600,
     16,
     {{300, 225}, {400, 225}, {400, 300}, {300, 300}, {300, 150}},
     42,
     {0, 75}},
    // The panel preview: BW = 15, BH = 12, Speed = 12.
    {"InwardPreview", 1, 119, 95, 32, {{0, 0}, {12, 0}}, 82, {48, 48}},
    {"OutwardPreview", 2, 119, 95, 32, {{44, 35}, {56, 35}}, 75, {-1, 11}},
    // Speed 600: a whole picture height per frame, and the limit of 4N + 1.
    {"FrameLimit", 1, 800, 600, 4, {{0, 0}, {600, 0}, {701, 0}, {701, 526}}, 17, {401, 224}},
};

class SweepFrames : public ::testing::TestWithParam<SweepCase> {};

TEST_P(SweepFrames, BlockPositionsAndFrameCount) {
  const SweepCase& c = GetParam();
  Scene scene(c.w, c.h);
  FrameCheckHost host(scene);
  host.cumulative = true;  // a block leaves out what the block before painted
  const int bw = (c.w + 7) / 8, bh = (c.h + 7) / 8;
  auto block = [&](Point p) { return raster::Region::FromRect({p.x, p.y, p.x + bw, p.y + bh}); };
  host.expected.resize(static_cast<std::size_t>(c.frames));
  for (std::size_t k = 0; k < c.firstBlocks.size(); ++k) host.expected[k] = block(c.firstBlocks[k]);
  host.expected.back() = block(c.lastBlock);
  RunFamily(
      scene, c.n, 6,
      [&](Frames& frames, auto& image, const auto& source) {
        SweepEffect(frames, image, source, c.w, c.h, c.kind);
      },
      &host);
  EXPECT_EQ(host.failures, std::vector<std::string>{});
  EXPECT_EQ(host.messagePoints, c.frames);
  EXPECT_EQ(host.sleeps, std::vector<int>(static_cast<std::size_t>(c.frames), 6));
}

INSTANTIATE_TEST_SUITE_P(Kinds, SweepFrames, ::testing::ValuesIn(kSweepCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Sweep, OutwardSpiralLeavesTheTopLeftBlockToTheFinalCopy) {
  Scene scene(800, 600);
  testing::RecordingHost host;
  RunFamily(
      scene, 16, 0,
      [&](Frames& frames, auto& image, const auto& source) {
        SweepEffect(frames, image, source, 800, 600, 2);
      },
      &host);
  EXPECT_EQ(scene.image.At(50, 30), testing::kOld);
  EXPECT_EQ(scene.image.At(50, 100), scene.picture.At(50, 100));
}

TEST(Sweep, HugeStepCountEndsWithTheSpiral) {
  // Speed 1, and a frame limit beyond the 32-bit range: the spiral ends it.
  Scene scene(16, 8);
  testing::RecordingHost host;
  RunFamily(
      scene, INT_MAX, 0,
      [&](Frames& frames, auto& image, const auto& source) { SweepEffect(frames, image, source, 16, 8, 1); },
      &host);
  EXPECT_GT(host.messagePoints, 0);
  EXPECT_LT(host.messagePoints, 200);
}

}  // namespace
}  // namespace slidesaver
