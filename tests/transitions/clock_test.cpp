// Transitions on the clock: N steps over N x 4096 / W ms, at most one update
// a refresh with the frame due then, and frames skipped where the machine
// cannot keep up, each update still one of the frames the delay gives.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/transitions/fake_host.h"
#include "tests/transitions/tagged_pictures.h"
#include "transitions/families.h"
#include "transitions/trans.h"

namespace slidesaver::testing {
namespace {

using Clock = TransitionHost::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// A machine in fake time: every look at the clock costs `work` (the drawing
// between two looks), every update of the screen costs `present`, and waits
// take no time at all.
class FakeTimeHost : public RecordingHost {
 public:
  explicit FakeTimeHost(const raster::Bitmap* image = nullptr) : RecordingHost(image) {}

  Clock::time_point Now() override {
    now += work;
    if (!started) {
      started = true;
      start = now;
    }
    return now;
  }
  void WaitUntil(Clock::time_point when) override {
    calls += 'W';
    if (when > now) now = when;
  }
  void PrepareFrame() override { calls += 'P'; }
  Clock::duration RefreshPeriod() override { return period; }
  void ProcessMessages() override {
    RecordingHost::ProcessMessages();
    calls += 'S';
    shownAt.push_back(now - start);
    if (onShow) onShow();
    now += present;
  }

  Clock::duration work{};
  Clock::duration present{};
  Clock::duration period = microseconds(16667);
  Clock::time_point now{std::chrono::seconds(1)};
  bool started = false;
  Clock::time_point start;  // what the transition took as its start
  std::vector<Clock::duration> shownAt;
  std::function<void()> onShow;
  std::string calls;  // P prepare, W wait, S show, in order
};

// The refresh slot a moment after the start falls in.
std::int64_t SlotOf(Clock::duration t, Clock::duration period) { return t / period; }

// Frames of a family that does nothing but count: which frame each update
// shows, and when.
struct Schedule {
  std::vector<std::int64_t> shown;
  std::vector<Clock::duration> at;
};

Schedule CountingFamily(FakeTimeHost& host, int steps, int width, std::int64_t count) {
  Schedule s;
  const RunScope scope(host.run, steps);
  Frames frames(host.run, Pacing::Clock(), width);
  host.onShow = [&] { s.shown.push_back(frames.Drawn()); };
  frames.Plan(count);
  for (std::int64_t f = 1; f <= count; ++f) frames.Pause();
  frames.Finish();
  host.onShow = nullptr;
  s.at = host.shownAt;
  return s;
}

TEST(ClockedDuration, IsTheStepsTimesFourThousandNinetySixOverTheWidth) {
  struct Case {
    int steps, width;
    double ms;
  };
  // Speeds 4 and 5 come out at about a second at any width.
  for (const Case c : {Case{480, 1920, 1024}, Case{960, 3840, 1024}, Case{1920, 1920, 4096},
                       Case{40, 800, 204.8}, Case{256, 1024, 1024}, Case{0, 800, 0}, Case{8, 0, 0}}) {
    const double ms = std::chrono::duration<double, std::milli>(ClockedDuration(c.steps, c.width)).count();
    EXPECT_NEAR(ms, c.ms, 1e-6) << c.steps << " steps at " << c.width;
  }
}

TEST(FrameClock, ShowsTheFrameDueAtEachRefreshAndTheLastAtTheEnd) {
  // 1000 steps on a 4096-pixel-wide image: one second.
  struct Case {
    std::int64_t frames;
    std::int64_t firstShown, everyShown;  // frames shown: first, first + every, ...
    std::size_t updates;                  // including the complete picture at the end
  };
  for (const Case c : {Case{240, 4, 4, 60}, Case{10, 1, 1, 10}, Case{60, 1, 1, 60}}) {
    FakeTimeHost host;
    const Schedule s = CountingFamily(host, 1000, 4096, c.frames);
    ASSERT_EQ(s.shown.size(), c.updates) << c.frames;
    for (std::size_t i = 0; i + 1 < s.shown.size(); ++i) {
      EXPECT_EQ(s.shown[i], c.firstShown + static_cast<std::int64_t>(i) * c.everyShown)
          << c.frames << " #" << i;
    }
    // The complete picture goes out at the refresh that ends the second.
    EXPECT_EQ(s.shown.back(), c.frames);
    EXPECT_GE(s.at.back(), milliseconds(1000));
    EXPECT_LT(s.at.back(), milliseconds(1000) + host.period);
    for (std::size_t i = 1; i < s.at.size(); ++i) {
      EXPECT_LT(SlotOf(s.at[i - 1], host.period), SlotOf(s.at[i], host.period))
          << "two updates in one refresh";
    }
  }
}

TEST(FrameClock, AFrameIsPreparedBeforeItWaitsForItsRefreshAndNotWhenItIsLate) {
  FakeTimeHost early;
  CountingFamily(early, 1000, 4096, 240);
  std::string expected;
  for (int update = 0; update < 60; ++update) expected += "PWS";
  EXPECT_EQ(early.calls, expected);

  FakeTimeHost late;
  late.work = milliseconds(40);
  CountingFamily(late, 1000, 4096, 240);
  EXPECT_EQ(late.calls, std::string(240, 'S'));
}

TEST(FrameClock, FramesThatCostMoreThanARefreshAreAllShown) {
  FakeTimeHost host;
  host.work = milliseconds(40);  // each frame takes over two refreshes
  const Schedule s = CountingFamily(host, 1000, 4096, 240);
  // Every frame goes out, late: the screen moves on as fast as drawing goes.
  EXPECT_EQ(s.shown.size(), 240u);
  for (std::size_t i = 1; i < s.at.size(); ++i)
    EXPECT_LT(SlotOf(s.at[i - 1], host.period), SlotOf(s.at[i], host.period));
}

TEST(FrameClock, BehindAfterASlowUpdateItCatchesUpByHidingFrames) {
  FakeTimeHost host;
  host.present = milliseconds(40);  // the screen is slow, drawing is not
  const Schedule s = CountingFamily(host, 1000, 4096, 240);
  // An update every third refresh or so, always with the frame due then,
  // and the end on time.
  EXPECT_LT(s.shown.size(), 30u);
  EXPECT_GT(s.shown.size(), 15u);
  EXPECT_LT(s.at.back(), milliseconds(1000) + milliseconds(40) + host.period);
  for (std::size_t i = 0; i + 1 < s.shown.size(); ++i) {
    const double due = std::chrono::duration<double>(s.at[i]).count() * 240;
    EXPECT_LE(static_cast<double>(s.shown[i]), due + 1e-9) << "#" << i << ": not ahead of its time";
    EXPECT_GE(static_cast<double>(s.shown[i]), due - 240 * 0.017)
        << "#" << i << ": no more than a refresh behind";
  }
}

TEST(FrameClock, ADelayedRunSleepsAndShowsEveryFrame) {
  FakeTimeHost host;
  const RunScope scope(host.run, 32);
  Frames frames(host.run, Pacing::Delay(50), 119);
  frames.Plan(5);
  for (int f = 0; f < 5; ++f) {
    EXPECT_TRUE(frames.Shown());
    frames.Pause();
  }
  frames.Finish();
  EXPECT_EQ(host.messagePoints, 5);
  EXPECT_EQ(host.sleeps, std::vector<int>(5, 50));
}

// The frames the delay gives for effect e: the image at every pause, then
// (for a family that ends without a pause) as the family left it; and how
// many it planned.
struct Delayed {
  std::vector<raster::Bitmap> frames;
  std::int64_t planned = 0;
  std::int64_t drawn = 0;
};

constexpr int kW = 64, kH = 48, kN = 64;
constexpr std::uint32_t kSeed = 99;

Delayed FramesWithADelay(int effect) {
  raster::Bitmap image = TaggedPicture(kW, kH, false);
  raster::Bitmap picture = TaggedPicture(kW, kH, true);
  raster::Canvas canvas(image);
  const raster::Canvas source(picture);
  RecordingHost host(&image);
  Delayed d;
  {
    const RunScope scope(host.run, kN);
    Frames frames(host.run, Pacing::Delay(0), kW);
    raster::Rng().Seed(kSeed);
    RunEffectFamily(frames, canvas, source, effect);
    d.planned = frames.Planned();
    d.drawn = frames.Drawn();
  }
  d.frames = std::move(host.frames);
  if (static_cast<std::int64_t>(d.frames.size()) < d.drawn) d.frames.push_back(image);
  return d;
}

struct Machine {
  const char* name;
  Clock::duration work, present, period;
};

// Every effect on a clock that makes it skip frames: each update is a frame
// the delay gives, later than the one before, and the end is the complete
// picture.
TEST(ClockedTransitions, EveryUpdateIsAFrameTheDelayGivesAndTheLastIsTheWholePicture) {
  const Machine machines[] = {
      // Few refreshes for the frames: most are skipped.
      {"fast", microseconds(20), microseconds(200), milliseconds(100)},
      // A slow screen: behind after every update.
      {"slow", milliseconds(2), milliseconds(150), microseconds(16667)},
      // Frames that cost more than a refresh each: all of them shown, late.
      {"sluggish", milliseconds(20), milliseconds(1), microseconds(16667)},
  };
  raster::Bitmap picture = TaggedPicture(kW, kH, true);
  for (const Machine& m : machines) {
    int skipping = 0;
    for (int e = 1; e <= kLastEffect; ++e) {
      const Delayed delayed = FramesWithADelay(e);
      const std::string where = std::string(m.name) + " machine, effect " + std::to_string(e);
      ASSERT_EQ(delayed.planned, delayed.drawn) << where << ": the plan is the frames the family draws";

      raster::Bitmap image = TaggedPicture(kW, kH, false);
      raster::Canvas canvas(image);
      const raster::Canvas source(picture);
      FakeTimeHost host(&image);
      host.work = m.work;
      host.present = m.present;
      host.period = m.period;
      {
        const RunScope scope(host.run, kN);
        Frames frames(host.run, Pacing::Clock(), kW);
        raster::Rng().Seed(kSeed);
        RunEffectFamily(frames, canvas, source, e);
        EXPECT_EQ(frames.Drawn(), delayed.drawn) << where;
        canvas.Draw(0, 0, picture);
        frames.Finish();
      }
      ASSERT_FALSE(host.frames.empty()) << where;
      EXPECT_EQ(host.frames.back(), picture) << where;
      std::size_t next = 0;
      for (std::size_t i = 0; i + 1 < host.frames.size(); ++i) {
        std::size_t k = next;
        while (k < delayed.frames.size() && !(delayed.frames[k] == host.frames[i])) ++k;
        ASSERT_LT(k, delayed.frames.size())
            << where << ": update " << i << " is none of the delayed run's frames after " << next;
        next = k + 1;
      }
      for (std::size_t i = 1; i < host.shownAt.size(); ++i) {
        EXPECT_LT(SlotOf(host.shownAt[i - 1], m.period), SlotOf(host.shownAt[i], m.period)) << where;
      }
      if (host.frames.size() < delayed.frames.size()) ++skipping;
      if (std::string(m.name) == "fast") {
        // On time: the complete picture comes with the refresh after N x 4096 / W ms.
        EXPECT_GE(host.shownAt.back(), ClockedDuration(kN, kW)) << where;
        EXPECT_LT(host.shownAt.back(), ClockedDuration(kN, kW) + m.period + milliseconds(1)) << where;
      }
    }
    if (std::string(m.name) != "sluggish") {
      EXPECT_GT(skipping, 80) << m.name << ": effects that skipped frames";
    }
  }
}

TEST(ClockedTransitions, AStopRequestEndsItAtOnceWithTheWholePicture) {
  raster::Bitmap image = TaggedPicture(kW, kH, false);
  const raster::Bitmap picture = TaggedPicture(kW, kH, true);
  raster::Canvas canvas(image);
  FakeTimeHost host(&image);
  host.abortAfter = 3;
  PlayTransition(host.run, canvas, picture, 5, Pacing::Clock(), kN);
  EXPECT_EQ(host.messagePoints, 3) << "no update after the request, no wait for the end";
  EXPECT_LT(host.shownAt.back(), ClockedDuration(kN, kW) / 2);
  EXPECT_TRUE(host.run.Aborted());
  EXPECT_EQ(image, picture);
}

TEST(ClockedTransitions, APlainCopyDoesNotWait) {
  raster::Bitmap image = TaggedPicture(kW, kH, false);
  const raster::Bitmap picture = TaggedPicture(kW, kH, true);
  raster::Canvas canvas(image);
  FakeTimeHost host(&image);
  const Clock::time_point before = host.now;
  PlayTransition(host.run, canvas, picture, 0, Pacing::Clock(), kN);
  EXPECT_EQ(host.messagePoints, 0);
  EXPECT_LT(host.now - before, milliseconds(1));
  EXPECT_EQ(image, picture);
}

}  // namespace
}  // namespace slidesaver::testing
