#include <gtest/gtest.h>

#include "tests/transitions/strip_run.h"
#include "transitions/strips.h"

namespace slidesaver::testing {
namespace {

class StripTest : public ::testing::Test {
 protected:
  static constexpr int kW = 100, kH = 50;
  raster::Bitmap image = TaggedPicture(kW, kH, false);
  raster::Bitmap picture = TaggedPicture(kW, kH, true);
  raster::Canvas target{image};
  const raster::Canvas source{picture};
};

TEST_F(StripTest, SlideMovesBeforeItDrawsAndCopiesTheFarPartOfTheStrip) {
  // N = 1: one frame, drawn straight at X0 + DX.
  SlidingStrip s;
  s.Init(-100, 0, 1, 60, 0, 0, 0, 100, 50, target, source);
  EXPECT_FALSE(s.Step());
  EXPECT_EQ(s.OffsetX(), -40);
  for (int x = 0; x < kW; ++x) {
    const raster::Pixel want = x < 60 ? Tagged(x + 40, 7, true) : Tagged(x, 7, false);
    ASSERT_EQ(image.At(x, 7), want) << x;
  }
  const raster::Bitmap before = image;
  EXPECT_FALSE(s.Step());
  EXPECT_EQ(image, before);
  EXPECT_EQ(s.OffsetX(), -40);  // a finished slide does not move either
}

TEST_F(StripTest, SlideWithoutStepsNeverDraws) {
  SlidingStrip s;
  s.Init(0, 0, 0, 1, 1, 0, 0, kW, kH, target, source);
  EXPECT_FALSE(s.Step());
  EXPECT_EQ(image, TaggedPicture(kW, kH, false));
}

TEST_F(StripTest, SlideDrawsOnlyInsideItsStripInBothDirections) {
  struct Case {
    int x0, y0;
    double dx, dy;
  };
  // Content coming from the left/top and from the right/bottom.
  const Case cases[] = {{-30, -20, 5, 4}, {30, 20, -5, -4}, {-30, 20, 5, -4}};
  const raster::Rect strip{20, 10, 60, 40};
  for (const Case& c : cases) {
    image = TaggedPicture(kW, kH, false);
    SlidingStrip s;
    s.Init(c.x0, c.y0, 3, c.dx, c.dy, strip.left, strip.top, strip.right, strip.bottom, target, source);
    EXPECT_TRUE(s.Step());
    const double ox = c.x0 + c.dx, oy = c.y0 + c.dy;  // offset after the step
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const raster::Pixel p = image.At(x, y);
        const bool inStrip = x >= strip.left && x < strip.right && y >= strip.top && y < strip.bottom;
        // Strip pixel (x, y) shows the source at (x - offset), when that lies in the strip.
        const int sx = x - static_cast<int>(ox), sy = y - static_cast<int>(oy);
        const bool covered =
            inStrip && sx >= strip.left && sx < strip.right && sy >= strip.top && sy < strip.bottom;
        const raster::Pixel want = covered ? Tagged(sx, sy, true) : Tagged(x, y, false);
        ASSERT_EQ(p, want) << c.x0 << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(StripTest, BandCopiesItsRoundedRectangleInPlaceThenMoves) {
  raster::Bitmap wide = TaggedPicture(800, 20, false), widePicture = TaggedPicture(800, 20, true);
  raster::Canvas wideTarget(wide);
  const raster::Canvas wideSource(widePicture);
  WipeBand f;
  f.Init(401, 0, -7, 20, 2, -12.5, 0, wideTarget, wideSource);
  EXPECT_TRUE(f.Step());
  EXPECT_EQ(f.X(), 388.5);
  for (int x = 0; x < 800; ++x) ASSERT_EQ(IsNew(wide.At(x, 3)), x >= 394 && x < 401) << x;
  // Second step: 381.5 .. 388.5 rounds to 382 .. 388 (halves to even); a
  // band moving further than its width leaves gaps.
  EXPECT_FALSE(f.Step());
  for (int x = 0; x < 800; ++x)
    ASSERT_EQ(IsNew(wide.At(x, 3)), (x >= 382 && x < 388) || (x >= 394 && x < 401)) << x;
  EXPECT_EQ(NotNewInPlace(wide), CountWhere(wide, [](int, int, raster::Pixel p) { return !IsNew(p); }));
}

TEST_F(StripTest, BandIsDrawnOnlyWhenAnEdgeLiesWithinTheImage) {
  struct Case {
    int x0, y0, sizeX, sizeY;
    int newPixels;
  };
  const Case cases[] = {
      {-10, 0, kW + 20, kH, 0},     // spans the whole width, both edges outside
      {0, -10, kW, kH + 20, 0},     // the same vertically
      {-10, 0, 20, kH, 10 * kH},    // right edge inside
      {kW, 0, 5, kH, 0},            // left edge on the border: visible, nothing to copy
      {kW + 1, 0, -5, kH, 4 * kH},  // right edge just outside, left edge inside
      {kW + 1, 0, -1, kH, 0},       // both edges at W and W + 1: nothing on screen
  };
  for (const Case& c : cases) {
    image = TaggedPicture(kW, kH, false);
    WipeBand f;
    f.Init(c.x0, c.y0, c.sizeX, c.sizeY, 1, 0, 0, target, source);
    EXPECT_FALSE(f.Step());
    EXPECT_EQ(CountWhere(image, [](int, int, raster::Pixel p) { return IsNew(p); }), c.newPixels)
        << c.x0 << "," << c.y0 << " size " << c.sizeX << "," << c.sizeY;
    EXPECT_EQ(NotNewInPlace(image), kW * kH - c.newPixels);
  }
}

TEST_F(StripTest, StepStripsStepsEveryStripUpToTheFirstEmptySlotBandsLast) {
  SlideList slides;
  SlideBandList bands;
  // Slot 0: a finished slide; slot 1: a slide over columns 0..59; slot 3 is
  // cut off by the empty slot 2.
  slides[0].emplace().Init(0, 0, 0, 0, 0, 0, 0, kW, kH, target, source);
  slides[1].emplace().Init(-60, 0, 2, 30, 0, 0, 0, 60, kH, target, source);
  slides[3].emplace().Init(0, 0, 5, 0, 0, 0, 0, kW, kH, target, source);
  // The band paints columns 20..29 in place, over the slide.
  bands[0].emplace().Init(20, 0, 10, kH, 1, 0, 0, target, source);
  EXPECT_TRUE(StepStrips(slides, bands));
  EXPECT_EQ(slides[3]->StepsLeft(), 5);
  EXPECT_EQ(slides[1]->StepsLeft(), 1);
  EXPECT_EQ(bands[0]->StepsLeft(), 0);
  for (int x = 0; x < kW; ++x) {
    raster::Pixel want = Tagged(x, 5, false);
    if (x < 30) want = Tagged(x + 30, 5, true);
    if (x >= 20 && x < 30) want = Tagged(x, 5, true);
    ASSERT_EQ(image.At(x, 5), want) << x;
  }
  EXPECT_FALSE(StepStrips(slides, bands));  // the slide's last step
  EXPECT_FALSE(StepStrips(slides, bands));
  EXPECT_EQ(slides[3]->StepsLeft(), 5);
}

TEST_F(StripTest, StepBandsLooksAtTheFirstFortySlotsOnly) {
  UnfoldBandList bands;
  for (int i = 0; i < kUnfoldBandSlots; ++i)
    bands[static_cast<std::size_t>(i)].emplace().Init(0, 0, 1, 1, 3, 0, 0, target, source);
  EXPECT_TRUE(StepBands(bands));
  for (int i = 0; i < kUnfoldBandSlots; ++i)
    EXPECT_EQ(bands[static_cast<std::size_t>(i)]->StepsLeft(), i < 40 ? 2 : 3) << i;
}

TEST(StripFrames, SlideFromTheLeftShowsTheRightPartFirst) {
  // Effect 5 at 800 x 600 with N = 4: frame k shows the new picture's
  // columns 800 - 200k .. 799 at 0 .. 200k - 1.
  const StripRun run = RunStripEffect(5, 800, 600, 4);
  ASSERT_EQ(run.frames.size(), 4u);
  EXPECT_EQ(run.sleeps.size(), 3u);
  for (int k = 1; k <= 4; ++k) {
    const raster::Bitmap& f = run.frames[static_cast<std::size_t>(k - 1)];
    const int wrong = CountWhere(f, [k](int x, int y, raster::Pixel p) {
      return p != (x < 200 * k ? Tagged(x + 800 - 200 * k, y, true) : Tagged(x, y, false));
    });
    EXPECT_EQ(wrong, 0) << "frame " << k;
  }
}

// An abort raised while frame k is shown still lets frame k + 1 be drawn.
TEST(StripFrames, AbortIsSeenRightAfterTheNextFrame) {
  struct Case {
    int effect, abortAfter;
  };
  for (const Case c : {Case{5, 1}, Case{23, 1}, Case{23, 5}, Case{47, 2}, Case{14, 3}}) {
    const StripRun run = RunStripEffect(c.effect, 80, 60, 8, AbortAfter(c.abortAfter));
    EXPECT_EQ(run.messagePoints, c.abortAfter) << c.effect;
    EXPECT_EQ(run.sleeps.size(), static_cast<std::size_t>(c.abortAfter)) << c.effect;
    EXPECT_EQ(run.frames.size(), static_cast<std::size_t>(c.abortAfter + 1)) << c.effect;
    EXPECT_NE(run.frames[run.frames.size() - 2], run.frames.back())
        << c.effect << ": the last frame drew nothing";
  }
}

TEST(StripFrames, OpeningDoorsStoppedAfterItsSecondFrame) {
  // W = 800, N = 4, abort during the messages after frame 1: the old halves
  // have moved 100 columns outward and the new picture fills 201..598.
  const StripRun run = RunStripEffect(10, 800, 60, 4, AbortAfter(1));
  ASSERT_EQ(run.frames.size(), 2u);
  const raster::Bitmap& f = run.frames[1];
  const int wrong = CountWhere(f, [](int x, int y, raster::Pixel p) {
    if (x < 201) return p != Tagged(x + 100, y, false);
    if (x < 599) return p != Tagged(x, y, true);
    return p != Tagged(x - 100, y, false);
  });
  EXPECT_EQ(wrong, 0);
  // The first frame shows the old halves in place and the bands' first stripes.
  const int wrong1 = CountWhere(
      run.frames[0], [](int x, int y, raster::Pixel p) { return p != Tagged(x, y, x >= 301 && x < 499); });
  EXPECT_EQ(wrong1, 0);
}

TEST(StripFrames, OpeningDoorsLeavesTheLastColumnToTheFinalCopy) {
  const StripRun run = RunStripEffect(10, 800, 30, 4);
  ASSERT_EQ(run.frames.size(), 5u);
  const raster::Bitmap& last = run.frames.back();
  EXPECT_EQ(
      CountWhere(last, [](int x, int y, raster::Pixel p) { return x < 799 && p != Tagged(x, y, true); }), 0);
  EXPECT_EQ(CountWhere(last, [](int x, int, raster::Pixel p) { return x == 799 && IsNew(p); }), 0);
  // The fifth frame only touches column 0.
  const raster::Bitmap& fourth = run.frames[3];
  EXPECT_EQ(CountWhere(last, [&](int x, int y, raster::Pixel p) { return p != fourth.At(x, y) && x != 0; }),
            0);
}

}  // namespace
}  // namespace slidesaver::testing

namespace slidesaver::testing {
namespace {

// Skipping what a band painted in its previous frame must not change a
// single frame of any unfold or line effect.
TEST(SkipPainted, EveryUnfoldFrameIsTheSameAsWithFullCopies) {
  struct Size {
    int w, h, n;
  } sizes[] = {{61, 47, 9}, {40, 30, 32}, {119, 95, 7}};
  for (const Size& sz : sizes) {
    const raster::Bitmap picture = TaggedPicture(sz.w, sz.h, true);
    const raster::Canvas source(const_cast<raster::Bitmap&>(picture));
    for (int effect = 23; effect <= 64; ++effect) {
      const StripSetups setup = StripSetupsOf(effect, sz.w, sz.h, sz.n);
      raster::Bitmap full = TaggedPicture(sz.w, sz.h, false), skip = full;
      raster::Canvas cFull(full), cSkip(skip);
      UnfoldBandList fFull, fSkip;
      for (int i = 0; i < setup.bandCount; ++i) {
        const BandSetup& f = setup.bands[static_cast<std::size_t>(i)];
        fFull[static_cast<std::size_t>(i)].emplace().Init(f.x0, f.y0, f.sizeX, f.sizeY, f.steps, f.dx, f.dy,
                                                          cFull, source);
        WipeBand& s = fSkip[static_cast<std::size_t>(i)].emplace();
        s.Init(f.x0, f.y0, f.sizeX, f.sizeY, f.steps, f.dx, f.dy, cSkip, source);
        s.SkipPainted();
      }
      for (int frame = 1;; ++frame) {
        const bool moreFull = StepBands(fFull), moreSkip = StepBands(fSkip);
        ASSERT_EQ(moreFull, moreSkip);
        ASSERT_EQ(full, skip) << "effect " << effect << " frame " << frame << " at " << sz.w << "x" << sz.h;
        if (!moreFull) break;
      }
    }
  }
}

}  // namespace
}  // namespace slidesaver::testing

namespace slidesaver::testing {
namespace {

TEST(CopyInPlaceExcept, CopiesExactlyTheRectangleMinusWhatWasPainted) {
  struct Case {
    raster::Rect r, painted;
  } cases[] = {
      {{2, 2, 10, 8}, {}},                // nothing painted yet
      {{2, 2, 10, 8}, {20, 20, 30, 30}},  // disjoint
      {{2, 2, 10, 8}, {0, 0, 12, 12}},    // covered: nothing to copy
      {{2, 2, 10, 8}, {4, 3, 7, 6}},      // a box grown around the last one
      {{2, 2, 10, 8}, {0, 0, 5, 12}},     // overlapping on the left
      {{2, 2, 10, 8}, {6, -3, 15, 4}},    // overlapping top right
      {{-3, 5, 4, 14}, {-6, 2, 1, 9}},    // off the image's edges
  };
  const raster::Bitmap picture = TaggedPicture(16, 12, true);
  const raster::Canvas source(const_cast<raster::Bitmap&>(picture));
  constexpr raster::Pixel kMark = 0xff123456u;
  for (const Case& c : cases) {
    raster::Bitmap image(16, 12, kMark);
    raster::Canvas canvas(image);
    CopyInPlaceExcept(canvas, source, c.r, c.painted);
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 16; ++x) {
        auto in = [&](const raster::Rect& q) {
          return x >= q.left && x < q.right && y >= q.top && y < q.bottom;
        };
        const bool copied = in(c.r) && !in(c.painted);
        ASSERT_EQ(image.At(x, y), copied ? Tagged(x, y, true) : kMark) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace slidesaver::testing
