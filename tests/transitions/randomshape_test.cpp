// Random-shape effects 96 to 100: the order of the pieces, the pieces each
// frame copies, frame counts and the frame limit with its message box.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "raster/arith.h"
#include "tests/transitions/effect_frames.h"
#include "transitions/trans.h"

namespace slidesaver {
namespace {

using raster::Rect;
using raster::Region;
using testing::FrameCheckHost;
using testing::RunFamily;
using testing::Scene;

constexpr std::uint32_t kSeed = 0x5eed1234u;
const std::pair<std::string, std::string> kLimitBox{"Kljuuda kaut kaada", "Error"};

// The order the pieces are meant to come in: entries 0..n-1 swapped with a
// random partner from the first to the last, then taken from the end.
std::vector<int> PieceOrder(int n) {
  raster::Rng().Seed(kSeed);
  std::vector<int> order;
  for (int i = 0; i < n; ++i) order.push_back(i);
  for (int p = 0; p < n; ++p) std::swap(order[p], order[raster::Random(n)]);
  return {order.rbegin(), order.rend()};
}

void RunShapes(Scene& scene, int n, int kind, int delay, testing::RecordingHost* host = nullptr) {
  raster::Rng().Seed(kSeed);
  RunFamily(
      scene, n, delay,
      [&](Frames& frames, auto& image, const auto& source) {
        RandomShapeEffect(frames, image, source, scene.W(), scene.H(), kind);
      },
      host);
}

// Box of lattice cell (x, y) for the ellipses: two steps across, centred on
// the lattice point.
Rect EllipseBox(int w, int h, int c, int x, int y) {
  return {w * (x - 1) / c, h * (y - 1) / c, w * (x + 1) / c, h * (y + 1) / c};
}

TEST(RandomShape, EllipseCellBoxes) {
  EXPECT_EQ(EllipseBox(800, 600, 8, 1, 7), (Rect{0, 450, 200, 600}));
  EXPECT_EQ(EllipseBox(800, 600, 8, 0, 3).left, -100);
}

struct ShapeCase {
  const char* name;
  int kind, w, h, n;
  int pieces;    // strips, or lattice pairs (C + 1)^2
  int perFrame;  // D
  std::function<Region(int piece)> shape;
};

std::vector<ShapeCase> ShapeCases() {
  return {
      {"HorizontalStrips", 1, 800, 600, 8, 8, 1,
       [](int s) {
         return Region::FromRect({0, 75 * s, 800, 75 * s + 75});
       }},
      // C = Min(N, W) = 7: strips of W * s div 7 columns.
      {"VerticalStrips", 2, 100, 40, 7, 7, 1,
       [](int s) {
         return Region::FromRect({100 * s / 7, 0, 100 * (s + 1) / 7, 40});
       }},
      // C = 8, 81 pairs in row order, two per frame; X or Y = 8 lies outside.
      {"Rectangles", 3, 800, 600, 8, 81, 2,
       [](int p) {
         const int x = p % 9, y = p / 9;
         return Region::FromRect({100 * x, 75 * y, 100 * (x + 1), 75 * (y + 1)});
       }},
      {"Ellipses", 4, 800, 600, 8, 81, 2,
       [](int p) { return Region::FromEllipse(EllipseBox(800, 600, 8, p % 9, p / 9)); }},
      // C = 10, one per frame.
      {"BigEllipses", 5, 200, 150, 6, 121, 1,
       [](int p) { return Region::FromEllipse(EllipseBox(200, 150, 10, p % 11, p / 11)); }},
  };
}

class RandomShapeFrames : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(RandomShapeFrames, PiecesInShuffledOrderEachOnce) {
  const ShapeCase& c = GetParam();
  const std::vector<int> order = PieceOrder(c.pieces);
  Scene scene(c.w, c.h);
  FrameCheckHost host(scene);
  for (std::size_t k = 0; k < order.size(); k += static_cast<std::size_t>(c.perFrame)) {
    Region area;
    for (std::size_t j = k; j < std::min(order.size(), k + static_cast<std::size_t>(c.perFrame)); ++j) {
      area = Region::Combine(area, c.shape(order[j]), raster::CombineMode::Or);
    }
    host.expected.emplace_back(std::move(area));
  }
  RunShapes(scene, c.n, c.kind, 2, &host);
  EXPECT_EQ(host.failures, std::vector<std::string>{});
  const int frames = static_cast<int>(host.expected.size());
  EXPECT_EQ(host.messagePoints, frames);
  std::vector<int> sleeps;
  for (int f = 0; f < frames; ++f) {
    sleeps.push_back(2);
    if (c.kind == 5) sleeps.push_back(c.n / 4);
  }
  EXPECT_EQ(host.sleeps, sleeps);
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_FALSE(host.clipSeen);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RandomShapeFrames, ::testing::ValuesIn(ShapeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

struct LimitCase {
  int kind, w, h, n;
  int frames;
  bool box;
};

class RandomShapeLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(RandomShapeLimit, FramesAndMessageBox) {
  const LimitCase& c = GetParam();
  Scene scene(c.w, c.h);
  testing::RecordingHost host;
  RunShapes(scene, c.n, c.kind, 0, &host);
  EXPECT_EQ(host.messagePoints, c.frames);
  using Boxes = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(host.boxes, c.box ? Boxes{kLimitBox} : Boxes{});
}

INSTANTIATE_TEST_SUITE_P(Limits, RandomShapeLimit,
                         ::testing::Values(
                             // 121 big ellipses need N >= 5: with N = 4 the limit of 64 frames cuts in.
                             LimitCase{5, 100, 80, 4, 64, true}, LimitCase{5, 100, 80, 5, 121, false},
                             // N = 1: one strip, the whole picture, and still the box.
                             LimitCase{1, 100, 80, 1, 1, true},
                             // N = 0: no frame at all, the box at once.
                             LimitCase{1, 100, 80, 0, 0, true}, LimitCase{4, 100, 80, 0, 0, true},
                             // C = Min(N, W) = 640 columns, one per frame.
                             LimitCase{2, 640, 3, 800, 640, false},
                             // Kinds 3 and 4 need N >= 3: N = 2 gives 9 pairs over a limit of 8,
                             // N = 3 gives 16 within 27.
                             LimitCase{3, 100, 80, 2, 8, true}, LimitCase{3, 100, 80, 3, 16, false},
                             // Steps whose cube passes 2^31 still end by their pieces, not the limit.
                             LimitCase{1, 20, 10, 1300, 10, false}, LimitCase{1, 20, 10, INT_MAX, 10, false},
                             LimitCase{1, 20, 10, -3, 0, true}));

TEST(RandomShape, OneStepStripIsTheWholePicture) {
  Scene scene(100, 80);
  testing::RecordingHost host;
  RunShapes(scene, 1, 1, 0, &host);
  EXPECT_TRUE(scene.image == scene.picture);
}

TEST(RandomShape, StripsCoverThePictureByThemselves) {
  Scene scene(640, 3);
  testing::RecordingHost host;
  RunShapes(scene, 800, 2, 0, &host);
  EXPECT_TRUE(scene.image == scene.picture);
}

TEST(RandomShape, TooFewRowsForTheLatticeFail) {
  for (auto [kind, h] : {std::pair{3, 3}, {4, 7}}) {
    Scene scene(100, h);
    testing::RecordingHost host;
    EXPECT_THROW(RunShapes(scene, 8, kind, 0, &host), TransitionFailure) << kind;
    EXPECT_EQ(host.messagePoints, 0);
  }
}

TEST(RandomShape, FixedSeedReproducesTheOrderThroughPlayTransition) {
  auto run = [](std::uint32_t clock) {
    raster::Rng().SetClock([clock] { return clock; });
    raster::Bitmap image(60, 40, testing::kOld);
    const raster::Bitmap picture = testing::TaggedPicture(60, 40, true);
    testing::RecordingHost host(&image);
    raster::Canvas canvas(image);
    PlayTransition(host.run, canvas, picture, 96, Pacing::Delay(0), 16);
    raster::Rng().SetClock(nullptr);
    return host.frames;
  };
  const auto first = run(4711);
  ASSERT_EQ(first.size(), 16u);
  EXPECT_TRUE(first == run(4711));
  EXPECT_FALSE(first == run(4712));
}

TEST(RandomShape, FailureIsAbsorbedByPlayTransition) {
  raster::Bitmap image(100, 3, testing::kOld);
  const raster::Bitmap picture = testing::TaggedPicture(100, 3, true);
  testing::RecordingHost host;
  raster::Canvas canvas(image);
  PlayTransition(host.run, canvas, picture, 98, Pacing::Delay(0), 8);
  EXPECT_FALSE(host.run.Busy());
  // The final full copy is skipped, the old picture stays.
  EXPECT_TRUE(image == raster::Bitmap(100, 3, testing::kOld));
}

}  // namespace
}  // namespace slidesaver
