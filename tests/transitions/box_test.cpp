// Box effects 69 and 70: the boxes and rings of each frame, frame counts, and
// the step of one pixel when there are more steps than columns.
#include <gtest/gtest.h>

#include <vector>

#include "tests/transitions/effect_frames.h"
#include "transitions/trans.h"

namespace slidesaver {
namespace {

using raster::Rect;
using testing::FrameCheckHost;
using testing::RunFamily;
using testing::Scene;

struct BoxOutCase {
  int w, h, n;
  std::vector<Rect> boxes;  // one per frame
};

class BoxOutFrames : public ::testing::TestWithParam<BoxOutCase> {};

TEST_P(BoxOutFrames, EachFrameCopiesItsBoxAndSleeps) {
  const BoxOutCase& c = GetParam();
  Scene scene(c.w, c.h);
  FrameCheckHost host(scene);
  // Each box holds the ones before it, so the image shows exactly the last box.
  host.resetAfterFrame = false;
  for (const Rect& box : c.boxes) host.expected.emplace_back(raster::Region::FromRect(box));
  RunFamily(
      scene, c.n, 7,
      [&](Frames& frames, auto& image, const auto& source) { BoxOutEffect(frames, image, source, c.w, c.h); },
      &host);
  EXPECT_EQ(host.failures, std::vector<std::string>{});
  EXPECT_EQ(host.messagePoints, static_cast<int>(c.boxes.size()));
  EXPECT_EQ(host.sleeps, std::vector<int>(c.boxes.size(), 7));
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, BoxOutFrames,
    ::testing::Values(
        BoxOutCase{
            800, 600, 8, {{300, 225, 500, 375}, {200, 150, 600, 450}, {100, 75, 700, 525}, {0, 0, 800, 600}}},
        // D = 114; the height follows the ratio 601 / 803 with Round.
        BoxOutCase{803,
                   601,
                   7,
                   {{287, 215, 515, 385}, {173, 129, 629, 471}, {59, 44, 743, 556}, {-55, -41, 857, 641}}}));

struct CountCase {
  int w, h, n;
  int boxOutFrames;
  int boxInFrames;
};

class BoxFrameCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(BoxFrameCounts, SleepAfterEveryFrame) {
  const CountCase& c = GetParam();
  for (bool out : {true, false}) {
    Scene scene(c.w, c.h);
    testing::RecordingHost host;
    RunFamily(
        scene, c.n, 0,
        [&](Frames& frames, auto& image, const auto& source) {
          out ? BoxOutEffect(frames, image, source, c.w, c.h) : BoxInEffect(frames, image, source, c.w, c.h);
        },
        &host);
    const int frames = out ? c.boxOutFrames : c.boxInFrames;
    EXPECT_EQ(host.messagePoints, frames) << (out ? "out" : "in");
    EXPECT_EQ(static_cast<int>(host.sleeps.size()), frames) << (out ? "out" : "in");
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, BoxFrameCounts,
                         ::testing::Values(CountCase{800, 600, 8, 4, 5},
                                           // The configuration panel's preview: D = 3.
                                           CountCase{119, 95, 32, 20, 20},
                                           // More steps than columns: a step of one pixel.
                                           CountCase{10, 8, 20, 5, 6}));

TEST(BoxIn, FirstRingShowsOnlyTheTopAndBottomRows) {
  Scene scene(800, 600);
  FrameCheckHost host(scene);
  host.expected.emplace_back(
      testing::Unite({raster::Region::FromRect({0, 0, 800, 26}), raster::Region::FromRect({0, 574, 800, 600})}));
  RunFamily(
      scene, 8, 0,
      [&](Frames& frames, auto& image, const auto& source) { BoxInEffect(frames, image, source, 800, 600); },
      &host);
  EXPECT_EQ(host.failures, std::vector<std::string>{});
  EXPECT_EQ(host.messagePoints, 5);
}

TEST(BoxIn, RingsCloseTheWholePictureWithoutMirroring) {
  Scene scene(800, 600);
  testing::RecordingHost host;
  RunFamily(
      scene, 8, 0,
      [&](Frames& frames, auto& image, const auto& source) { BoxInEffect(frames, image, source, 800, 600); },
      &host);
  EXPECT_TRUE(scene.image == scene.picture);
}

}  // namespace
}  // namespace slidesaver
