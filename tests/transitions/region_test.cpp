// Region-shape effects 77 to 95 and the region operations they share with
// the random shapes: the triangles of every frame, the clock quarters, the
// corner sweeps' phases, the triangle grid, and the clip left behind.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/transitions/effect_frames.h"
#include "transitions/regions.h"
#include "transitions/trans.h"

namespace slidesaver {
namespace {

using raster::Point;
using raster::Region;
using testing::FrameCheckHost;
using testing::RunFamily;
using testing::Scene;
using testing::Tri;
using testing::Unite;

// Shared apex of the centre-based wedges in kinds 5, 6, 7, 8, 9 and 17 below.
constexpr Point C{400, 300};  // centre of 800 x 600

// ---- Triangle, AddRegion, CopyThroughRegion

TEST(Triangle, IsTheWindingPolygonOverItsVertices) {
  // Triangle takes the three vertices as six coordinates in order and must match the test helper's
  // polygon over the same points.
  EXPECT_EQ(Triangle(0, 0, 0, 150, 200, 0), Tri({0, 0}, {0, 150}, {200, 0}));
  // Either orientation covers the same pixels.
  EXPECT_EQ(Triangle(10, 5, 90, 40, 20, 70), Triangle(20, 70, 90, 40, 10, 5));
  // Guards the equality above from passing only because both sides are empty.
  EXPECT_FALSE(Triangle(10, 5, 90, 40, 20, 70).Empty());
}

// Three zero-area cases: all vertices equal, two vertices equal, and three collinear points on the
// line y = x.
TEST(Triangle, DegenerateTrianglesAreEmpty) {
  EXPECT_TRUE(Triangle(0, 0, 0, 0, 0, 0).Empty());
  EXPECT_TRUE(Triangle(5, 5, 5, 5, 40, 9).Empty());
  EXPECT_TRUE(Triangle(0, 0, 10, 10, 30, 30).Empty());
}

// The region is not clipped to any image, so it holds negative coordinates; the hypotenuse runs
// along x + y = 100, so (-40, -40) is inside and (60, 60), with 120, is outside.
TEST(Triangle, VerticesMayLieOutsideTheImage) {
  const Region r = Triangle(-50, -50, -50, 150, 150, -50);
  EXPECT_TRUE(r.Contains(0, 0));
  EXPECT_TRUE(r.Contains(-40, -40));
  EXPECT_FALSE(r.Contains(60, 60));
}

// The two rectangles are disjoint, so the areas add: 10 * 10 + 10 * 5 = 150, and the gap column at
// x = 15 stays out.
TEST(AddRegion, UnitesAndUsesUpTheExtra) {
  Region r = Region::FromRect({0, 0, 10, 10});
  Region extra = Region::FromRect({20, 0, 30, 5});
  AddRegion(r, std::move(extra));
  EXPECT_EQ(r.Area(), 150);
  EXPECT_TRUE(r.Contains(25, 4));
  EXPECT_FALSE(r.Contains(15, 4));
  // Adding to an empty region must give exactly the added region.
  Region empty;
  AddRegion(empty, Region::FromRect({1, 1, 3, 3}));
  EXPECT_EQ(empty, Region::FromRect({1, 1, 3, 3}));
}

// The triangle reaches past the left edge (x = -5) and below the bottom (y = 40 on a 30-row
// image), so this also checks that the copy stays within the image.
TEST(CopyThroughRegion, ChangesOnlyTheRegionAndLeavesNoClip) {
  Scene scene(40, 30);
  raster::Canvas image(scene.image);
  const raster::Canvas source(scene.picture);
  const Region shape = Triangle(-5, 2, 30, 2, 10, 40);
  CopyThroughRegion(image, source, Region(shape));
  EXPECT_FALSE(image.HasClip());
  // CompareArea is given the old image for outside the shape and the picture for inside it; a
  // count of 0 means no pixel disagrees with that split.
  EXPECT_EQ(testing::CompareArea(scene.image, raster::Bitmap(40, 30, testing::kOld), scene.picture, shape).count,
            0);
}

// The earlier clip {0..20} intersected with the copy region {10..40} leaves only {10, 10, 20, 20}
// copied, and afterwards even the earlier clip is gone.
TEST(CopyThroughRegion, AnEarlierClipNarrowsTheCopyAndIsRemovedCompletely) {
  Scene scene(40, 30);
  raster::Canvas image(scene.image);
  const raster::Canvas source(scene.picture);
  image.IntersectClip(Region::FromRect({0, 0, 20, 30}));
  CopyThroughRegion(image, source, Region::FromRect({10, 10, 40, 20}));
  EXPECT_FALSE(image.HasClip());
  EXPECT_EQ(testing::CompareArea(scene.image, raster::Bitmap(40, 30, testing::kOld), scene.picture,
                                 Region::FromRect({10, 10, 20, 20}))
                .count,
            0);
}

// An empty region must neither change a pixel nor leave a clip behind.
TEST(CopyThroughRegion, EmptyRegionCopiesNothing) {
  Scene scene(40, 30);
  raster::Canvas image(scene.image);
  const raster::Canvas source(scene.picture);
  CopyThroughRegion(image, source, Region());
  EXPECT_FALSE(image.HasClip());
  EXPECT_TRUE(scene.image == raster::Bitmap(40, 30, testing::kOld));
}

// ---- RegionEffect frames

// The grid of growing triangles at 800 x 600 with legs u and v.
Region Grid(int u, int v) {
  Region r = Tri({0, 0}, {0, v}, {u, 0});
  for (int x : {0, 133, 266, 400, 533, 666, 800}) {
    for (int y : {0, 100, 200, 300, 400, 500, 600}) r = Unite({r, Tri({x, y}, {x, y + v}, {x + u, y})});
  }
  return r;
}

struct FirstFrameCase {
  int kind;
  Region region;  // frame 1 at 800 x 600, N = 8: a = 100, b = 75, A2 = 200, B2 = 150
  // Message points expected at N = 8; most kinds give N + 1 = 9, the triangle grid gives 6.
  int frames;
};

std::vector<FirstFrameCase> FirstFrameCases() {
  return {
      {1, Tri({0, 0}, {0, 150}, {200, 0}), 9},
      {2, Tri({800, 0}, {800, 150}, {600, 0}), 9},
      {3, Tri({800, 600}, {800, 450}, {600, 600}), 9},
      {4, Tri({0, 600}, {0, 450}, {200, 600}), 9},
      {5,
       Unite({Tri({0, 0}, C, {100, 0}), Tri({0, 600}, C, {0, 525}), Tri({800, 600}, C, {700, 600}),
              Tri({800, 0}, C, {800, 75})}),
       9},
      {6,
       Unite({Tri({800, 0}, C, {700, 0}), Tri({0, 0}, C, {0, 75}), Tri({0, 600}, C, {100, 600}),
              Tri({800, 600}, C, {800, 525})}),
       9},
      {7, Tri({0, 0}, C, {400, 0}), 9},
      {8, Tri({0, 0}, C, {0, 300}), 9},
      {9, Tri(C, {441, 384}, {337, 354}), 9},
      {10, Unite({Tri({0, 0}, {0, 600}, {100, 525}), Tri({800, 600}, {800, 0}, {700, 75})}), 9},
      {11, Grid(67, 50), 6},
      {12, Tri({0, 0}, {0, 600}, {175, 0}), 9},
      {13, Tri({800, 600}, {0, 600}, {800, 425}), 9},
      {14, Tri({800, 600}, {800, 0}, {625, 600}), 9},
      {15, Tri({0, 0}, {800, 0}, {0, 175}), 9},
      {16,
       Unite({Tri({0, 0}, {0, 75}, {100, 0}), Tri({800, 0}, {800, 75}, {700, 0}),
              Tri({800, 600}, {800, 525}, {700, 600}), Tri({0, 600}, {0, 525}, {100, 600})}),
       9},
      {17,
       Unite({Tri(C, {400, 225}, {300, 300}), Tri(C, {400, 225}, {500, 300}), Tri(C, {400, 375}, {500, 300}),
              Tri(C, {400, 375}, {300, 300})}),
       9},
      {18, Unite({Tri({0, 0}, {0, 75}, {100, 0}), Tri({800, 600}, {800, 525}, {700, 600})}), 9},
      {19, Unite({Tri({800, 0}, {800, 75}, {700, 0}), Tri({0, 600}, {0, 525}, {100, 600})}), 9},
  };
}

class RegionFirstFrame : public ::testing::TestWithParam<FirstFrameCase> {};

TEST_P(RegionFirstFrame, ShapesOfFrameOneAndFrameCount) {
  const FirstFrameCase& c = GetParam();
  Scene scene(800, 600);
  FrameCheckHost host(scene);
  // expected is indexed by frame, so it is sized to 2 to put the checked region at index 1.
  host.expected.resize(2);
  host.expected[1] = c.region;
  RunFamily(
      scene, 8, 4,
      [&](Frames& frames, auto& image, const auto& source) {
        RegionEffect(frames, image, source, 800, 600, c.kind);
      },
      &host);
  EXPECT_EQ(host.failures, std::vector<std::string>{});
  EXPECT_EQ(host.messagePoints, c.frames);
  // One sleep of the delay 4 per message point.
  EXPECT_EQ(host.sleeps, std::vector<int>(static_cast<std::size_t>(c.frames), 4));
  // The host never saw a clip on the image at a message point.
  EXPECT_FALSE(host.clipSeen);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RegionFirstFrame, ::testing::ValuesIn(FirstFrameCases()),
                         [](const auto& info) { return "Kind" + std::to_string(info.param.kind); });

struct ScriptCase {
  const char* name;
  int kind, n;
  std::vector<Region> frames;  // the first frames' regions at 800 x 600
  int frameCount;
};

std::vector<ScriptCase> ScriptCases() {
  std::vector<ScriptCase> cases;
  ScriptCase wipe{"DiagonalWipe", 1, 8, {}, 9};
  // Frame k has legs 150k and 200k; at k = 8 the hypotenuse from (0, 1200) to (1600, 0) passes
  // exactly through (800, 600), so the last frame covers the whole image.
  for (int k = 0; k <= 8; ++k) wipe.frames.push_back(Tri({0, 0}, {0, 150 * k}, {200 * k, 0}));
  cases.push_back(wipe);
  // One wedge per frame, from the corner that starts the current quarter.
  cases.push_back(
      {"ClockQuarters",
       7,
       8,
       {Region(), Tri({0, 0}, C, {400, 0}), Tri({0, 0}, C, {800, 0}), Tri({800, 0}, C, {800, 300}),
        Tri({800, 0}, C, {800, 600}), Tri({800, 600}, C, {400, 600}), Tri({800, 600}, C, {0, 600}),
        Tri({0, 600}, C, {0, 300}), Tri({0, 600}, C, {0, 0})},
       9});
  // N = 10: quarter marks 2.5, 5, 7.5; frame 3 starts the right-edge wedge.
  cases.push_back(
      {"ClockQuartersNotDivisible",
       7,
       10,
       {Region(), Tri({0, 0}, C, {320, 0}), Tri({0, 0}, C, {640, 0}), Tri({800, 0}, C, {800, 120})},
       11});
  // The mirror of the clock quarters: down the left edge first, then along the bottom, up the
  // right edge and back along the top.
  cases.push_back(
      {"CounterClockQuarters",
       8,
       8,
       {Region(), Tri({0, 0}, C, {0, 300}), Tri({0, 0}, C, {0, 600}), Tri({0, 600}, C, {400, 600}),
        Tri({0, 600}, C, {800, 600}), Tri({800, 600}, C, {800, 300}), Tri({800, 600}, C, {800, 0}),
        Tri({800, 0}, C, {400, 0}), Tri({800, 0}, C, {0, 0})},
       9});
  // The sweep point P advances 175 per frame along the top edge and then continues down the right
  // edge.
  ScriptCase sweep{"CornerSweepPhases", 12, 8, {}, 9};
  for (int p : {0, 175, 350, 525, 700}) sweep.frames.push_back(Tri({0, 0}, {0, 600}, {p, 0}));
  sweep.frames.push_back(Tri({0, 0}, {0, 600}, {800, 0}));  // P = 875 passes the corner
  // Past the corner the remainder goes down the right edge: frame 6 has P = 1050, so r = 1050 -
  // 800 = 250, then 425 and 600.
  for (int r : {250, 425, 600}) sweep.frames.push_back(Tri({800, 0}, {0, 600}, {800, r}));
  cases.push_back(sweep);
  // Count = 4: i = 0, 1, 2, 3, 4, then one frame with i = N + 1 = 9.
  cases.push_back({"TriangleGrid",
                   11,
                   8,
                   {Region(), Grid(67, 50), Grid(134, 100), Grid(200, 150), Grid(267, 200), Grid(600, 450)},
                   6});
  // Only frame 1 of the spinning triangle is scripted; the frame count still checks all N + 1
  // frames.
  cases.push_back({"SpinningTriangle", 9, 8, {Region(), Tri(C, {441, 384}, {337, 354})}, 9});
  return cases;
}

class RegionScript : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(RegionScript, FramesInOrder) {
  const ScriptCase& c = GetParam();
  Scene scene(800, 600);
  FrameCheckHost host(scene);
  // Only the listed leading frames are checked in order; the frame count covers the rest.
  for (const Region& r : c.frames) host.expected.emplace_back(r);
  RunFamily(
      scene, c.n, 0,
      [&](Frames& frames, auto& image, const auto& source) {
        RegionEffect(frames, image, source, 800, 600, c.kind);
      },
      &host);
  EXPECT_EQ(host.failures, std::vector<std::string>{});
  // Pins the total number of message points, including those beyond the scripted frames.
  EXPECT_EQ(host.messagePoints, c.frameCount);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RegionScript, ::testing::ValuesIn(ScriptCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Uses the geometry traced for the wipe's last frame: without any final copy the image must
// already equal the picture.
TEST(RegionEffect, DiagonalWipeCoversThePictureByItself) {
  Scene scene(800, 600);
  testing::RecordingHost host;
  RunFamily(
      scene, 8, 0,
      [&](Frames& frames, auto& image, const auto& source) {
        RegionEffect(frames, image, source, 800, 600, 1);
      },
      &host);
  EXPECT_TRUE(scene.image == scene.picture);
}

// At a single step the grid still gives two message points, as N = 8 gives six for it rather than
// nine.
TEST(RegionEffect, TriangleGridWithOneStepHasTwoFrames) {
  Scene scene(80, 60);
  testing::RecordingHost host;
  RunFamily(
      scene, 1, 0,
      [&](Frames& frames, auto& image, const auto& source) {
        RegionEffect(frames, image, source, 80, 60, 11);
      },
      &host);
  EXPECT_EQ(host.messagePoints, 2);
}

}  // namespace
}  // namespace slidesaver
