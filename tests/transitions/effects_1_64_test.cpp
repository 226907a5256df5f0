#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "raster/arith.h"
#include "tests/transitions/strip_run.h"

namespace slidesaver::testing {
namespace {

// Frames each effect draws, from the effects' own descriptions (not from
// their set-up rows): the longest strip's step count.
int ExpectedFrames(int e, int w, int h, int n) {
  const int q = n / 4;
  const int mw = std::min(n, w / 2), mh = std::min(n, h / 2);
  const int sweep = std::max(4, n / 3), pass = std::min(n / 4, h / 4);
  const int rows41 = raster::Round(n + 0.15 * n * 9);
  struct Group {
    int from, to, frames;
  };
  const Group groups[] = {
      {1, 9, n},          {10, 10, n + 1},
      {11, 13, n},        {14, 14, n + 9 * q},
      {15, 15, n},        {16, 16, n + 9 * q},
      {17, 18, n},        {19, 20, n + 9 * q},
      {21, 22, n},        {23, 23, n},
      {24, 24, n + 1},    {25, 25, n},
      {26, 26, n + 1},    {27, 27, n},
      {28, 32, n + 1},    {33, 33, n + 2},
      {34, 35, n + 1},    {36, 36, n + 9 * (n / 2)},
      {37, 37, n + 1},    {38, 38, n + 9 * (n / 2)},
      {39, 40, n + 1},    {41, 42, rows41},
      {43, 43, mw},       {44, 44, mh},
      {45, 45, 2 * mw},   {46, 46, 2 * mh},
      {47, 47, 2 * n},    {48, 49, 2 * n + 1},
      {50, 50, 2 * n},    {51, 51, n + 1},
      {52, 52, 2 * n},    {53, 54, 2 * n + 1},
      {55, 55, 2 * n},    {56, 56, n + 1},
      {57, 60, 2 * mh},   {61, 62, 10 * sweep + 1},
      {63, 64, 4 * pass},
  };
  for (const Group& g : groups) {
    if (e >= g.from && e <= g.to) return g.frames;
  }
  ADD_FAILURE() << "no frame count for effect " << e;
  return -1;
}

struct Size {
  int w, h, n, delay;
};
// The saver's screen, the panel preview, a size where the line caps bite,
// and an odd step count.
const Size kSizes[] = {{800, 600, 32, 0}, {119, 95, 32, 50}, {40, 30, 32, 0}, {64, 48, 7, 0}};

TEST(Effects1To64, FrameAndSleepCountsAndTheFinalPicture) {
  for (const Size& s : kSizes) {
    const raster::Bitmap picture = TaggedPicture(s.w, s.h, true);
    for (int e = 1; e <= 64; ++e) {
      raster::Bitmap image = TaggedPicture(s.w, s.h, false);
      raster::Canvas canvas(image);
      RecordingHost host;
      PlayTransition(host.run, canvas, picture, e, Pacing::Delay(s.delay), s.n);
      const int frames = ExpectedFrames(e, s.w, s.h, s.n);
      const std::string where = "effect " + std::to_string(e) + " at " + std::to_string(s.w) + "x" +
                                std::to_string(s.h) + " N " + std::to_string(s.n);
      EXPECT_EQ(host.messagePoints, frames - 1) << where;
      EXPECT_EQ(host.sleeps.size(), static_cast<std::size_t>(frames - 1)) << where;
      EXPECT_TRUE(std::all_of(host.sleeps.begin(), host.sleeps.end(), [&](int d) { return d == s.delay; }))
          << where;
      EXPECT_TRUE(host.busyAlways) << where;
      EXPECT_EQ(image, picture) << where;
    }
  }
}

// The unfold family never moves content: at every frame each pixel is the
// old or the new picture's own pixel, and a pixel once new stays new.
TEST(Effects1To64, UnfoldEffectsPaintInPlaceAndNeverUndo) {
  for (const Size& s : {kSizes[2], kSizes[3]}) {
    for (int e = 23; e <= 64; ++e) {
      const StripRun run = RunStripEffect(e, s.w, s.h, s.n);
      for (std::size_t f = 0; f < run.frames.size(); ++f) {
        const raster::Bitmap& now = run.frames[f];
        const int bad = CountWhere(now, [&](int x, int y, raster::Pixel p) {
          if (p != Tagged(x, y, true) && p != Tagged(x, y, false)) return true;
          return f > 0 && IsNew(run.frames[f - 1].At(x, y)) && !IsNew(p);
        });
        ASSERT_EQ(bad, 0) << "effect " << e << " frame " << f + 1 << " at " << s.w << "x" << s.h;
      }
    }
  }
}

// Without an abort, with N a multiple of 4 and sizes whose quarters and
// tenths are whole, every slide ends in place; the doors leave their last
// column, and the blinds end short of their place when W is not a multiple
// of 10.
TEST(Effects1To64, SlidesEndInPlace) {
  for (const Size& s : {kSizes[0], Size{40, 32, 32, 0}}) {
    for (int e = 1; e <= 22; ++e) {
      if (e == 10) continue;
      const StripRun run = RunStripEffect(e, s.w, s.h, s.n, Unrecorded());
      EXPECT_EQ(NotNewInPlace(run.last), 0) << "effect " << e << " at " << s.w << "x" << s.h;
    }
  }
  // At H = 30 the lower pieces of effect 20 start on a half row (37.5 rounds
  // to 38) and end one row low.
  EXPECT_GT(NotNewInPlace(RunStripEffect(20, 40, 30, 32, Unrecorded()).last), 0);
  // 805 / 10 / 7 per step from 81 columns out: each strip stops 0.5 short.
  for (const int e : {21, 22}) {
    const StripRun run = RunStripEffect(e, 805, 2, 7, Unrecorded());
    EXPECT_GT(NotNewInPlace(run.last), 0) << e;
  }
}

// What each family leaves for the final full copy of PlayTransition.
TEST(Effects1To64, PixelsLeftToTheFinalCopy) {
  struct Case {
    int effect, w, h, n;
    int leftOver;                         // pixels not new in place
    std::function<bool(int, int)> where;  // which they must be
  };
  const auto none = [](int, int) { return false; };
  const Case cases[] = {
      {23, 800, 600, 64, 0, none},
      {24, 800, 600, 64, 0, none},
      {27, 800, 600, 64, 9 * 800, [](int, int y) { return y >= 591; }},
      {28, 800, 600, 64, 9 * 800, [](int, int y) { return y >= 591; }},
      {29, 800, 600, 64, 9 * 800, [](int, int y) { return y < 9; }},
      {30, 800, 600, 64, 9 * 800, [](int, int y) { return y < 9; }},
      {27, 1024, 768, 32, 0, none},
      {28, 1024, 768, 32, 0, none},
      {29, 1024, 768, 32, 0, none},
      {30, 1024, 768, 32, 0, none},
      {36, 800, 600, 64, 0, none},
      {59, 800, 600, 64, 1, [](int x, int y) { return x == 799 && y == 599; }},
      {47, 800, 600, 64, 0, none},
  };
  for (const Case& c : cases) {
    const StripRun run = RunStripEffect(c.effect, c.w, c.h, c.n, Unrecorded());
    EXPECT_EQ(NotNewInPlace(run.last), c.leftOver) << "effect " << c.effect << " at " << c.w << "x" << c.h;
    EXPECT_EQ(CountWhere(run.last, [&](int x, int y,
                                       raster::Pixel p) { return p != Tagged(x, y, true) && !c.where(x, y); }),
              0)
        << "effect " << c.effect;
  }
}

// Columns newly painted by each frame, for effects that wipe across.
TEST(Effects1To64, WhichColumnsAFramePaints) {
  // Effect 23 at W = 800, N = 64: the last frame copies 788 up to 800.
  {
    const StripRun run = RunStripEffect(23, 800, 4, 64);
    ASSERT_EQ(run.frames.size(), 64u);
    const raster::Bitmap& before = run.frames[62];
    for (int x = 0; x < 800; ++x) EXPECT_EQ(IsNew(before.At(x, 0)), x < 788) << x;
  }
  // Effect 24: the 65th frame paints columns -13 up to 0 and changes nothing.
  {
    const StripRun run = RunStripEffect(24, 800, 4, 64);
    ASSERT_EQ(run.frames.size(), 65u);
    EXPECT_EQ(run.frames[63], run.frames[64]);
    EXPECT_EQ(NotNewInPlace(run.frames[63]), 0);
  }
  // Effect 45: the second band reaches the image in frame 65 and paints
  // columns 792..799, of which the first band's last stripe (788..793) left
  // 794..799 open.
  {
    const StripRun run = RunStripEffect(45, 800, 2, 64);
    ASSERT_EQ(run.frames.size(), 128u);
    const raster::Bitmap &f64 = run.frames[63], &f65 = run.frames[64];
    for (int x = 0; x < 800; ++x) {
      EXPECT_EQ(IsNew(f64.At(x, 0)) != IsNew(f65.At(x, 0)), x >= 794) << x;
    }
  }
  // Effect 36 at 800 x 600, N = 64: the last column's band draws nothing in
  // its first 287 steps; the transition draws 352 frames.
  {
    int firstInLastColumn = 0;
    RunOptions options = Unrecorded();
    options.probe = [&](int frame, const raster::Bitmap& b) {
      for (int y = 0; y < 600 && !firstInLastColumn; ++y) {
        if (IsNew(b.At(720, y)) || IsNew(b.At(799, y))) firstInLastColumn = frame;
      }
    };
    const StripRun run = RunStripEffect(36, 800, 600, 64, options);
    EXPECT_EQ(firstInLastColumn, 288);
    EXPECT_EQ(run.messagePoints, 351);
  }
}

}  // namespace
}  // namespace slidesaver::testing
