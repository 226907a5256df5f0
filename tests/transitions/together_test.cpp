// Transitions on several monitors at once: each image ends with its own
// picture, they move on together on one clock, and a stop reaches them all.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "raster/raster.h"
#include "transitions/together.h"
#include "transitions/trans.h"

namespace slidesaver {
namespace {

using namespace std::chrono_literals;

// A fake clock that moves only when the engine waits; the images are looked
// at every time messages are handled, as a screen would show them.
class ClockHost final : public TransitionHost {
 public:
  void Sleep(int milliseconds) override { now += std::chrono::milliseconds(milliseconds); }
  void ProcessMessages() override {
    ++points;
    if (onMessages) onMessages(points);
  }
  void MessageBox(const std::string& text, const std::string&) override { boxes.push_back(text); }
  Clock::time_point Now() override { return now; }
  void WaitUntil(Clock::time_point when) override { now = std::max(now, when); }
  Clock::duration RefreshPeriod() override { return 16667us; }

  Clock::time_point now{};
  int points = 0;
  std::function<void(int)> onMessages;
  std::vector<std::string> boxes;
};

raster::Bitmap Solid(int w, int h, raster::COLORREF c) { return raster::Bitmap(w, h, raster::PixelFromColor(c)); }

bool Same(const raster::Bitmap& a, const raster::Bitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      if (a.At(x, y) != b.At(x, y)) return false;
    }
  }
  return true;
}

// Two monitors of different widths: 192 x 108 and 128 x 102, with the
// steps each width gives at speed 4 (48 and 32), so both last 1024 ms.
struct Screens {
  raster::Bitmap first = Solid(192, 108, raster::RGB(0, 0, 0));
  raster::Bitmap second = Solid(128, 102, raster::RGB(0, 0, 0));
  raster::Canvas firstCanvas{first};
  raster::Canvas secondCanvas{second};
  raster::Bitmap firstPicture = Solid(192, 108, raster::RGB(200, 40, 40));
  raster::Bitmap secondPicture = Solid(128, 102, raster::RGB(40, 200, 40));
  std::vector<TransitionGroup::Job> Jobs() {
    return {{&firstCanvas, &firstPicture, 48}, {&secondCanvas, &secondPicture, 32}};
  }
};

TEST(TransitionGroupTest, EveryImageEndsWithItsPictureAndTheyMoveTogetherOnTheClock) {
  // One effect of several families: slide, unfold, line, box, ellipse,
  // region, random shape, sweep.
  for (int effect : {1, 30, 50, 69, 72, 80, 97, 101}) {
    SCOPED_TRACE(effect);
    ClockHost host;
    Screens s;
    TransitionGroup group(host);
    int bothMidway = 0;
    bool busyInside = true;
    // Under way: no longer what it was, not yet the picture.
    const raster::Bitmap firstBefore = s.first, secondBefore = s.second;
    host.onMessages = [&](int) {
      busyInside = busyInside && group.Busy();
      const bool firstMid = !Same(s.first, firstBefore) && !Same(s.first, s.firstPicture);
      const bool secondMid = !Same(s.second, secondBefore) && !Same(s.second, s.secondPicture);
      bothMidway += firstMid && secondMid;
    };
    const std::vector<TransitionGroup::Job> jobs = s.Jobs();
    group.Play(jobs, effect, Pacing::Clock());
    EXPECT_FALSE(group.Busy());
    EXPECT_TRUE(busyInside);
    EXPECT_FALSE(group.Aborted());
    EXPECT_TRUE(Same(s.first, s.firstPicture));
    EXPECT_TRUE(Same(s.second, s.secondPicture));
    // Both were under way at the same moments, and the whole took as long
    // as one of them: 1024 ms, plus at most a refresh.
    EXPECT_GT(bothMidway, 10);
    EXPECT_GE(host.now.time_since_epoch(), 1024ms);
    EXPECT_LE(host.now.time_since_epoch(), 1024ms + 16667us);
    EXPECT_TRUE(host.boxes.empty());
  }
}

TEST(TransitionGroupTest, AStopDuringTheTransitionsEndsThemAllWithTheirPictures) {
  ClockHost host;
  Screens s;
  TransitionGroup group(host);
  host.onMessages = [&](int point) {
    if (point == 3) group.Abort();
  };
  const std::vector<TransitionGroup::Job> jobs = s.Jobs();
  group.Play(jobs, 1, Pacing::Clock());
  EXPECT_TRUE(group.Aborted());
  EXPECT_FALSE(group.Busy());
  EXPECT_TRUE(Same(s.first, s.firstPicture));
  EXPECT_TRUE(Same(s.second, s.secondPicture));
  // Stopped at once: nowhere near the full second.
  EXPECT_LT(host.now.time_since_epoch(), 200ms);
  EXPECT_LE(host.points, 6);

  // The next transitions run whole again.
  host.onMessages = nullptr;
  Screens again;
  const std::vector<TransitionGroup::Job> next = again.Jobs();
  group.Play(next, 1, Pacing::Clock());
  EXPECT_FALSE(group.Aborted());
  EXPECT_TRUE(Same(again.second, again.secondPicture));
}

}  // namespace
}  // namespace slidesaver
