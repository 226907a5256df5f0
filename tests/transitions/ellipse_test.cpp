// Ellipse effects 71 to 76: the rounded-rectangle region of every frame, the
// two phases of the edge kinds, frame counts, and the clip left behind.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/transitions/effect_frames.h"
#include "transitions/trans.h"

namespace slidesaver {
namespace {

using raster::Region;
using testing::FrameCheckHost;
using testing::RunFamily;
using testing::Scene;

// Corners go in as x1, y1, x2, y2, and ew and eh size the corner rounding; the first-phase shapes
// below pass ew = 800 and eh = 600, the whole image size.
Region RR(int x1, int y1, int x2, int y2, int ew, int eh) {
  return Region::FromRoundRect({x1, y1, x2, y2}, ew, eh);
}
// XOR with the 800 x 600 image rectangle leaves the image minus r. Parts of r beyond the image
// survive too, but CompareArea only looks at pixels inside the image. The rectangle is fixed, so
// this only fits 800 x 600 scenes.
Region Outside(const Region& r) {
  return Region::Combine(r, Region::FromRect({0, 0, 800, 600}), raster::CombineMode::Xor);
}

struct EllipseCase {
  const char* name;
  int kind, n;
  // Entry k is checked at message point k + 1. An empty Region means that frame must leave the old
  // picture everywhere.
  std::vector<Region> frames;  // the region each frame copies through, all at 800 x 600
};

// The lists match the frame formulas used in the count cases. For kinds 1 and 2 at N = 4 that is
// floor(8 / 3) + 2 = 4 frames. For kind 3 at N = 8 it is 1 + 8 + 5 = 14 = floor(1.5 x 8) + 2.
std::vector<EllipseCase> EllipseCases() {
  std::vector<EllipseCase> cases;
  cases.push_back({"GrowFromCentre",
                   1,
                   4,
                   {Region(), RR(200, 150, 600, 450, 800, 600), RR(0, 0, 800, 600, 800, 600),
                    RR(-200, -150, 1000, 750, 800, 600)}});
  cases.push_back({"CloseOnCentre",
                   2,
                   4,
                   {Outside(RR(-200, -150, 1000, 750, 800, 600)), Outside(RR(0, 0, 800, 600, 800, 600)),
                    Outside(RR(200, 150, 600, 450, 800, 600)), Region::FromRect({0, 0, 800, 600})}});
  EllipseCase left{"FromLeft", 3, 8, {Region()}};
  // First phase: the shape centred on the left edge widens by 800 / 8 = 100 columns a side per
  // frame and spans H + 1 = 601 rows.
  for (int i = 1; i <= 8; ++i) left.frames.push_back(RR(-100 * i, 0, 100 * i, 601, 800, 600));
  // Second phase: the full-width shape keeps its bounds while its corner rounding shrinks to
  // nothing, so the last two frames are plain rectangles.
  for (auto [ew, eh] : {std::pair{440, 330}, {240, 180}, {40, 30}, {0, 0}, {0, 0}}) {
    left.frames.push_back(RR(-800, 0, 800, 601, ew, eh));
  }
  cases.push_back(left);
  EllipseCase right{"FromRight", 4, 8, {Region()}};
  // The same steps mirrored, centred on x = 800.
  for (int i = 1; i <= 8; ++i) right.frames.push_back(RR(800 - 100 * i, 0, 800 + 100 * i, 601, 800, 600));
  for (auto [ew, eh] : {std::pair{440, 330}, {240, 180}, {40, 30}, {0, 0}, {0, 0}}) {
    right.frames.push_back(RR(0, 0, 1600, 601, ew, eh));
  }
  cases.push_back(right);
  // Counted with H + 1 = 601 rows: steps of 151, so the second phase starts at
  // frame 4, one frame before the bottom edge's.
  EllipseCase top{"FromTop", 5, 4, {Region()}};
  for (int i = 1; i <= 3; ++i) top.frames.push_back(RR(0, -151 * i, 801, 151 * i, 800, 601));
  for (auto [ew, eh] : {std::pair{640, 480}, {240, 180}, {0, 0}, {0, 0}})
    top.frames.push_back(RR(0, -601, 801, 601, ew, eh));
  cases.push_back(top);
  EllipseCase bottom{"FromBottom", 6, 4, {Region()}};
  // The bottom edge steps by 150 with eh = 600, unlike the top's 151 and 601. So its first phase
  // takes all four steps and its second only three, still 8 frames in all.
  for (int i = 1; i <= 4; ++i) bottom.frames.push_back(RR(0, 600 - 150 * i, 801, 600 + 150 * i, 800, 600));
  for (auto [ew, eh] : {std::pair{240, 180}, {0, 0}, {0, 0}})
    bottom.frames.push_back(RR(0, 0, 801, 1200, ew, eh));
  cases.push_back(bottom);
  return cases;
}

class EllipseFrames : public ::testing::TestWithParam<EllipseCase> {};

// resetAfterFrame stays on, so each comparison sees only what that one frame draws over the old
// picture.
TEST_P(EllipseFrames, EachFrameCopiesThroughItsRegion) {
  const EllipseCase& c = GetParam();
  Scene scene(800, 600);
  FrameCheckHost host(scene);
  for (const Region& r : c.frames) host.expected.emplace_back(r);
  RunFamily(
      scene, c.n, 5,
      [&](Frames& frames, auto& image, const auto& source) {
        EllipseEffect(frames, image, source, 800, 600, c.kind);
      },
      &host);
  EXPECT_EQ(host.failures, std::vector<std::string>{});
  // One message point and one sleep of the given delay are expected per listed region.
  EXPECT_EQ(host.messagePoints, static_cast<int>(c.frames.size()));
  EXPECT_EQ(host.sleeps, std::vector<int>(c.frames.size(), 5));
  EXPECT_FALSE(host.clipSeen);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EllipseFrames, ::testing::ValuesIn(EllipseCases()),
                         [](const auto& info) { return std::string(info.param.name); });

struct EllipseCount {
  int kind, w, h, n, frames;
};

class EllipseFrameCounts : public ::testing::TestWithParam<EllipseCount> {};

// With delay 0 the recorded sleeps still number one per frame, so both counts must equal the
// formula.
TEST_P(EllipseFrameCounts, FramesAndSleeps) {
  const EllipseCount& c = GetParam();
  Scene scene(c.w, c.h);
  testing::RecordingHost host;
  RunFamily(
      scene, c.n, 0,
      [&](Frames& frames, auto& image, const auto& source) {
        EllipseEffect(frames, image, source, c.w, c.h, c.kind);
      },
      &host);
  EXPECT_EQ(host.messagePoints, c.frames);
  EXPECT_EQ(static_cast<int>(host.sleeps.size()), c.frames);
}

INSTANTIATE_TEST_SUITE_P(Counts, EllipseFrameCounts,
                         ::testing::Values(
                             // J runs 5, 4, 3, 2, 1, 0, -1.
                             EllipseCount{2, 800, 600, 8, 7},
                             // i = 0 .. floor(2N / 3) + 1 and i = 0 .. floor(1.5 N) + 1.
                             EllipseCount{1, 119, 95, 32, 23}, EllipseCount{2, 119, 95, 32, 23},
                             EllipseCount{3, 119, 95, 32, 50}, EllipseCount{6, 119, 95, 32, 50},
                             EllipseCount{1, 200, 100, 7, 6}, EllipseCount{5, 200, 100, 7, 12}));

TEST(Ellipse, BottomEdgeSecondPhaseStartsAfterSixtyFramesAtSixtyFourSteps) {
  // SY = 10: frame 60 is still the half-ellipse reaching row 0, frame 61 is
  // the first rounded rectangle of the second phase.
  Scene scene(800, 600);
  FrameCheckHost host(scene);
  // Only the two entries set here are compared; the 60 empty ones leave the earlier frames
  // unchecked.
  host.expected.resize(62);
  host.expected[60] = RR(0, 0, 801, 1200, 800, 600);
  // T = 61 - 57.6 = 3.4: the corner shrinks by Ceil(85) and Ceil(63.75).
  host.expected[61] = RR(0, 0, 801, 1200, 715, 536);
  RunFamily(
      scene, 64, 0,
      [&](Frames& frames, auto& image, const auto& source) {
        EllipseEffect(frames, image, source, 800, 600, 6);
      },
      &host);
  EXPECT_EQ(host.failures, std::vector<std::string>{});
}

TEST(Ellipse, ShapesFarBeyondTheImageKeepTheirPixels) {
  // 40 x 30 with N = 600: steps of one pixel, and the centred shapes grow to
  // several times the image before the effect ends.
  Scene grow(40, 30);
  FrameCheckHost growHost(grow);
  // Entry 150 is half-width 150 about the centre (20, 15), one pixel per step on each side. The
  // 402 points are floor(2 x 600 / 3) + 2.
  growHost.expected.resize(301);
  growHost.expected[150] = RR(-130, -135, 170, 165, 40, 30);
  growHost.expected[300] = RR(-280, -285, 320, 315, 40, 30);
  RunFamily(
      grow, 600, 0,
      [&](Frames& frames, auto& image, const auto& source) {
        EllipseEffect(frames, image, source, 40, 30, 1);
      },
      &growHost);
  EXPECT_EQ(growHost.failures, std::vector<std::string>{});
  EXPECT_EQ(growHost.messagePoints, 402);

  Scene close(40, 30);
  FrameCheckHost closeHost(close);
  // J = 400 first: the shape holds the whole image and nothing changes.
  closeHost.expected.emplace_back(Region::Combine(RR(-380, -385, 420, 415, 40, 30),
                                                  Region::FromRect({0, 0, 40, 30}), raster::CombineMode::Xor));
  // Only the first frame has an entry. The XOR leaves no image pixel inside the expected area, so
  // that frame must keep the old picture whole.
  RunFamily(
      close, 600, 0,
      [&](Frames& frames, auto& image, const auto& source) {
        EllipseEffect(frames, image, source, 40, 30, 2);
      },
      &closeHost);
  EXPECT_EQ(closeHost.failures, std::vector<std::string>{});
}

}  // namespace
}  // namespace slidesaver
