// Falling-line effects 65 to 68: after every band the leading line of the new
// picture is stretched over the part not yet covered.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/transitions/effect_frames.h"
#include "transitions/trans.h"

namespace slidesaver {
namespace {

using testing::FrameCheckHost;
using testing::RunFamily;
using testing::Scene;

// The image after the stretch of frame k: what the bands have covered shows
// the picture in place, the rest repeats the picture's line at the edge.
using Model = std::function<raster::Pixel(const raster::Bitmap& pic, int k, int x, int y)>;

struct FallingCase {
  int kind;
  Model model;
};

// 800 x 600 with N = 4: bands of 200 columns or 150 rows.
const FallingCase kFallingCases[] = {
    {1,
     [](const raster::Bitmap& p, int k, int x, int y) { return x < 200 * k ? p.At(x, y) : p.At(200 * k, y); }},
    {2, [](const raster::Bitmap& p, int k, int x,
           int y) { return x >= 800 - 200 * k ? p.At(x, y) : p.At(800 - 200 * k, y); }},
    {3,
     [](const raster::Bitmap& p, int k, int x, int y) { return y < 150 * k ? p.At(x, y) : p.At(x, 150 * k); }},
    {4, [](const raster::Bitmap& p, int k, int x,
           int y) { return y >= 600 - 150 * k ? p.At(x, y) : p.At(x, 600 - 150 * k); }},
};

class FallingLineFrames : public ::testing::TestWithParam<FallingCase> {};

TEST_P(FallingLineFrames, BandThenLeadingLineStretchedAhead) {
  const FallingCase& c = GetParam();
  Scene scene(800, 600);
  FrameCheckHost host(scene);
  host.resetAfterFrame = false;
  std::vector<std::string> wrong;
  host.onMessage = [&](int k) {
    long bad = 0;
    for (int y = 0; y < 600; ++y) {
      for (int x = 0; x < 800; ++x) bad += scene.image.At(x, y) != c.model(scene.picture, k, x, y);
    }
    if (bad) wrong.push_back("frame " + std::to_string(k) + ": " + std::to_string(bad) + " pixels");
  };
  RunFamily(
      scene, 4, 3,
      [&](Frames& frames, auto& image, const auto& source) {
        FallingLineEffect(frames, image, source, 800, 600, c.kind);
      },
      &host);
  EXPECT_EQ(wrong, std::vector<std::string>{});
  // N bands, N - 1 stretches and sleeps; the last band completes the picture.
  EXPECT_EQ(host.messagePoints, 3);
  EXPECT_EQ(host.sleeps, (std::vector<int>{3, 3, 3}));
  EXPECT_TRUE(scene.image == scene.picture);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FallingLineFrames, ::testing::ValuesIn(kFallingCases));

}  // namespace
}  // namespace slidesaver
