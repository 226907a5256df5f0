// Every effect of 65 to 108 through PlayTransition at full-screen and panel
// preview sizes: frames and sleeps as the families count them, no clip left
// on the image between frames, and the new picture complete at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "tests/transitions/effect_frames.h"
#include "transitions/trans.h"

namespace slidesaver {
namespace {

struct Pace {
  int messagePoints;
  int sleeps;
};

int CeilDiv(int a, int b) { return (a + b - 1) / b; }

// Frame counts of each family, written from their closed forms.
Pace ExpectedPace(int effect, int w, int h, int n) {
  auto each = [](int frames) { return Pace{frames, frames}; };
  if (effect <= 68) return each(n - 1);  // N bands, no pause after the last
  const int d = w / n, cx = w / 2;
  if (effect == 69) return each(CeilDiv(cx, d));
  if (effect == 70) return each(cx / d + 1);
  if (effect <= 72) return each(2 * n / 3 + 2);
  if (effect <= 76) return each(3 * n / 2 + 2);
  if (effect == 87) return each(CeilDiv(n, 2) + 2);
  if (effect <= 95) return each(n + 1);
  if (effect == 96) return each(std::min(n, h));
  if (effect == 97) return each(std::min(n, w));
  if (effect <= 99) {
    const int c = std::min(n, effect == 98 ? h / 4 : h / 8);
    return each(CeilDiv((c + 1) * (c + 1), std::max(1, c / 4)));
  }
  if (effect == 100) return {121, 242};  // two pauses per frame
  // The spirals, worked through by hand for the two sizes at N = 32.
  const bool preview = w == 119;
  if (effect == 101) return each(preview ? 82 : 87);
  return each(preview ? 75 : 77);
}

struct Size {
  int w, h;
};

class Effects65To108 : public ::testing::TestWithParam<std::tuple<int, Size>> {};

TEST_P(Effects65To108, PaceAndFinalPicture) {
  const auto [effect, size] = GetParam();
  testing::Scene scene(size.w, size.h);
  testing::FrameCheckHost host(scene);
  host.resetAfterFrame = false;
  raster::Canvas image(scene.image);
  host.canvas = &image;
  PlayTransition(host.run, image, scene.picture, effect, Pacing::Delay(1), 32);
  const Pace pace = ExpectedPace(effect, size.w, size.h, 32);
  EXPECT_EQ(host.messagePoints, pace.messagePoints);
  EXPECT_EQ(static_cast<int>(host.sleeps.size()), pace.sleeps);
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_TRUE(host.busyAlways);
  EXPECT_FALSE(host.clipSeen);
  EXPECT_FALSE(image.HasClip());
  EXPECT_TRUE(scene.image == scene.picture);
}

INSTANTIATE_TEST_SUITE_P(All, Effects65To108,
                         ::testing::Combine(::testing::Range(65, 109),
                                            ::testing::Values(Size{800, 600}, Size{119, 95})),
                         [](const auto& info) {
                           const Size s = std::get<1>(info.param);
                           return "Effect" + std::to_string(std::get<0>(info.param)) + "_" +
                                  std::to_string(s.w) + "x" + std::to_string(s.h);
                         });

// The largest step count: the first frames' arithmetic stays defined (the
// sanitizers watch), and a stop request still ends every effect.
TEST(Effects65To108, LargestStepCountThenAbort) {
  for (int effect = 65; effect <= 108; ++effect) {
    testing::Scene scene(40, 30);
    testing::RecordingHost host;
    host.abortAfter = 3;
    raster::Canvas image(scene.image);
    PlayTransition(host.run, image, scene.picture, effect, Pacing::Delay(0), INT_MAX);
    EXPECT_LE(host.messagePoints, 3) << effect;
    EXPECT_TRUE(scene.image == scene.picture) << effect;
  }
}

}  // namespace
}  // namespace slidesaver
