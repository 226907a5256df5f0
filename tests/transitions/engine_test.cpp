#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "raster/arith.h"
#include "tests/transitions/fake_host.h"
#include "tests/transitions/tagged_pictures.h"
#include "transitions/families.h"
#include "transitions/strips.h"
#include "transitions/trans.h"

namespace slidesaver::testing {
namespace {

// Fixes the clock that seeds Random for one test.
class FixedClock {
 public:
  explicit FixedClock(std::uint32_t value) {
    raster::Rng().SetClock([this, value] {
      ++calls;
      return value;
    });
  }
  ~FixedClock() { raster::Rng().SetClock(nullptr); }
  int calls = 0;
};

// What a transition showed: the frame at every message point, then the image
// when it returned.
struct Trace {
  std::vector<raster::Bitmap> frames;
  raster::Bitmap last;
  int sleeps = 0;
  bool operator==(const Trace&) const = default;
};

constexpr int kW = 48, kH = 36, kN = 8;

Trace Play(int effect, int steps = kN, std::uint32_t clock = 4242) {
  const FixedClock fixed(clock);
  raster::Bitmap image = TaggedPicture(kW, kH, false);
  const raster::Bitmap picture = TaggedPicture(kW, kH, true);
  raster::Canvas canvas(image);
  RecordingHost host(&image);
  PlayTransition(host.run, canvas, picture, effect, Pacing::Delay(0), steps);
  return {host.frames, image, static_cast<int>(host.sleeps.size())};
}

// The first and last number of every family, with the family and kind the
// effect table must give it.
struct Boundary {
  int effect;
  EffectFamily family;
  const char* name;
  int kind;
};
const Boundary kBoundaries[] = {
    {0, EffectFamily::PlainCopy, "plain copy", 0},
    {1, EffectFamily::Slide, "slide", 1},
    {22, EffectFamily::Slide, "slide", 22},
    {23, EffectFamily::Unfold, "unfold", 1},
    {64, EffectFamily::Unfold, "unfold", 42},
    {65, EffectFamily::FallingLine, "falling line", 1},
    {68, EffectFamily::FallingLine, "falling line", 4},
    {69, EffectFamily::BoxOut, "box out", 0},
    {70, EffectFamily::BoxIn, "box in", 0},
    {71, EffectFamily::Ellipse, "ellipse", 1},
    {76, EffectFamily::Ellipse, "ellipse", 6},
    {77, EffectFamily::Region, "region", 1},
    {95, EffectFamily::Region, "region", 19},
    {96, EffectFamily::RandomShape, "random shape", 1},
    {100, EffectFamily::RandomShape, "random shape", 5},
    {101, EffectFamily::Sweep, "sweep", 1},
    {108, EffectFamily::Sweep, "sweep", 8},
};

TEST(EffectTable, FamilyBoundariesGetTheirFamilyAndKind) {
  for (const Boundary& b : kBoundaries) {
    const EffectInfo& info = DescribeEffect(b.effect);
    EXPECT_EQ(info.effect, b.effect);
    EXPECT_EQ(info.family, b.family) << b.effect;
    EXPECT_STREQ(info.familyName, b.name) << b.effect;
    EXPECT_EQ(info.kind, b.kind) << b.effect;
  }
  EXPECT_THROW(DescribeEffect(-1), std::out_of_range);
  EXPECT_THROW(DescribeEffect(kLastEffect + 1), std::out_of_range);
}

// The routine of the boundary's family called directly with its kind (the
// strip families with the effect's set-ups); failed reports whether it threw.
Trace Direct(const Boundary& b, bool* failed, std::uint32_t clock = 4242) {
  const FixedClock fixed(clock);
  raster::Bitmap image = TaggedPicture(kW, kH, false);
  raster::Bitmap picture = TaggedPicture(kW, kH, true);
  raster::Canvas canvas(image);
  const raster::Canvas source(picture);
  RecordingHost host(&image);
  raster::Randomize();
  *failed = false;
  try {
    const RunScope scope(host.run, kN);
    Frames frames(host.run, Pacing::Delay(0), kW);
    const int k = b.kind;
    switch (b.family) {
      case EffectFamily::PlainCopy: PlainCopy(canvas, source, kW, kH); break;
      case EffectFamily::Slide:
        kSlideFamily.play(frames, canvas, source, MakeStripSetups(kSlideFamily, b.effect, kW, kH, kN));
        break;
      case EffectFamily::Unfold:
        kUnfoldFamily.play(frames, canvas, source, MakeStripSetups(kUnfoldFamily, b.effect, kW, kH, kN));
        break;
      case EffectFamily::FallingLine: FallingLineEffect(frames, canvas, source, kW, kH, k); break;
      case EffectFamily::BoxOut: BoxOutEffect(frames, canvas, source, kW, kH); break;
      case EffectFamily::BoxIn: BoxInEffect(frames, canvas, source, kW, kH); break;
      case EffectFamily::Ellipse: EllipseEffect(frames, canvas, source, kW, kH, k); break;
      case EffectFamily::Region: RegionEffect(frames, canvas, source, kW, kH, k); break;
      case EffectFamily::RandomShape: RandomShapeEffect(frames, canvas, source, kW, kH, k); break;
      case EffectFamily::Sweep: SweepEffect(frames, canvas, source, kW, kH, k); break;
    }
  } catch (...) {
    *failed = true;
  }
  return {host.frames, image, static_cast<int>(host.sleeps.size())};
}

TEST(PlayTransition, DrawsEachFamilyBoundaryWithItsFamilyAndKind) {
  const raster::Bitmap picture = TaggedPicture(kW, kH, true);
  for (const Boundary& b : kBoundaries) {
    if (b.effect == 0) continue;  // the plain copy has a test of its own
    bool failed = false;
    Trace want = Direct(b, &failed);
    // The final full copy completes whatever the family drew, unless it failed.
    if (!failed) want.last = picture;
    EXPECT_EQ(Play(b.effect), want) << "effect " << b.effect;
  }
}

TEST(PlayTransition, PlainCopyDrawsOnceWithoutPausing) {
  const FixedClock fixed(7);
  raster::Bitmap image = TaggedPicture(kW, kH, false);
  const raster::Bitmap picture = TaggedPicture(kW, kH, true);
  raster::Canvas canvas(image);
  RecordingHost host(&image);
  { const RunScope earlier(host.run, 99); }
  ASSERT_EQ(host.run.Steps(), 99);
  PlayTransition(host.run, canvas, picture, 0, Pacing::Delay(50), 0);
  EXPECT_EQ(image, picture);
  EXPECT_EQ(host.messagePoints, 0);
  EXPECT_TRUE(host.sleeps.empty());
  EXPECT_EQ(host.run.Steps(), 0);
  EXPECT_EQ(fixed.calls, 1);  // reseeded even for a plain copy
  EXPECT_EQ(raster::Rng().State(), 7u);
}

TEST(PlayTransition, ReseedsOnEveryCall) {
  const FixedClock fixed(123456);
  raster::Bitmap image(8, 8), picture(8, 8, 0xffffffffu);
  raster::Canvas canvas(image);
  RecordingHost host;
  for (int i = 1; i <= 3; ++i) {
    raster::Rng().Seed(999);
    PlayTransition(host.run, canvas, picture, 23, Pacing::Delay(0), 4);
    EXPECT_EQ(fixed.calls, i);
    EXPECT_EQ(raster::Rng().State(), 123456u);  // effect 23 draws no random number
  }
}

// The first Random(108) after seeding with the clock value picks the effect.
int PickedEffect(std::uint32_t clock) {
  raster::RandomGenerator g;
  g.Seed(clock);
  return g.Next(108) + 1;
}

// The random shapes draw on from the generator, so a run that picked one
// differs from a run of the same effect by number; keep to the others.
std::uint32_t ClockPicking(std::uint32_t from, bool (*wanted)(int)) {
  while (!wanted(PickedEffect(from))) ++from;
  return from;
}
bool NotRandomShape(int e) { return e < 96 || e > 100; }

TEST(PlayTransition, EffectsOutsideTheRangeRunARandomAnimatedEffect) {
  // A seed whose pick is the lowest value must run effect 1, never 0.
  const std::uint32_t lowest = ClockPicking(0, [](int e) { return e == 1; });
  const std::uint32_t highest = ClockPicking(0, [](int e) { return e == 108; });
  struct Case {
    int effect;
    std::uint32_t clock;
  };
  for (const Case c : {Case{-1, lowest}, Case{109, lowest}, Case{INT_MIN, ClockPicking(5000, NotRandomShape)},
                       Case{INT_MAX, highest}, Case{-7, ClockPicking(86399000, NotRandomShape)}}) {
    const int picked = PickedEffect(c.clock);
    ASSERT_GE(picked, 1);
    EXPECT_EQ(Play(c.effect, kN, c.clock), Play(picked, kN, c.clock)) << c.effect << " picked " << picked;
  }
  EXPECT_GT(Play(-1, kN, lowest).frames.size(), 0u);
  // 108 and 0 are themselves.
  EXPECT_EQ(Play(0).frames.size(), 0u);
  EXPECT_EQ(Play(0).last, TaggedPicture(kW, kH, true));
}

TEST(PlayTransition, ClearsAStaleAbortAndKeepsANewOne) {
  raster::Bitmap image = TaggedPicture(kW, kH, false);
  const raster::Bitmap picture = TaggedPicture(kW, kH, true);
  raster::Canvas canvas(image);
  RecordingHost host(&image);
  host.run.Abort();
  PlayTransition(host.run, canvas, picture, 23, Pacing::Delay(0), kN);
  EXPECT_EQ(host.frames.size(), static_cast<std::size_t>(kN - 1));
  EXPECT_FALSE(host.run.Aborted());

  image = TaggedPicture(kW, kH, false);
  host.messagePoints = 0;
  host.sleeps.clear();
  host.abortAfter = 2;
  PlayTransition(host.run, canvas, picture, 23, Pacing::Delay(0), kN);
  EXPECT_EQ(host.messagePoints, 2);
  EXPECT_EQ(host.sleeps.size(), 2u);
  EXPECT_TRUE(host.run.Aborted());  // the host reads it afterwards
  EXPECT_EQ(image, picture);
}

TEST(PlayTransition, BusyExactlyWhileItRuns) {
  raster::Bitmap image = TaggedPicture(kW, kH, false);
  const raster::Bitmap picture = TaggedPicture(kW, kH, true);
  raster::Canvas canvas(image);
  RecordingHost host;
  for (const int effect : {5, 10, 23, 47}) {
    PlayTransition(host.run, canvas, picture, effect, Pacing::Delay(0), kN);
    EXPECT_FALSE(host.run.Busy());
  }
  EXPECT_GT(host.messagePoints, 0);
  EXPECT_TRUE(host.busyAlways);
}

// N = 0 fails at the first division; the failure stays inside, the old
// picture stays on screen and the busy flag is cleared.
TEST(PlayTransition, AFailedFamilyIsAbsorbedAndSkipsTheFinalCopy) {
  for (const int effect : {1, 10, 14, 23, 33, 43, 63}) {
    raster::Bitmap image = TaggedPicture(kW, kH, false);
    const raster::Bitmap picture = TaggedPicture(kW, kH, true);
    raster::Canvas canvas(image);
    RecordingHost host;
    EXPECT_NO_THROW(PlayTransition(host.run, canvas, picture, effect, Pacing::Delay(0), 0)) << effect;
    EXPECT_EQ(image, TaggedPicture(kW, kH, false)) << effect;
    EXPECT_FALSE(host.run.Busy());
    EXPECT_EQ(host.messagePoints, 0);
  }
  // Absurd step counts overflow the set-up arithmetic: a failure too.
  raster::Bitmap image = TaggedPicture(kW, kH, false);
  raster::Canvas canvas(image);
  RecordingHost host;
  PlayTransition(host.run, canvas, TaggedPicture(kW, kH, true), 48, Pacing::Delay(0), INT_MAX);
  EXPECT_EQ(image, TaggedPicture(kW, kH, false));
  PlayTransition(host.run, canvas, TaggedPicture(kW, kH, true), 14, Pacing::Delay(0), INT_MAX);
  EXPECT_EQ(image, TaggedPicture(kW, kH, false));
}

TEST(PlayTransition, EffectsSeeTheImageSizeAtTheStart) {
  // A picture larger than the image: the effect works at the image's size
  // and the final copy draws the picture at its own size, clipped.
  raster::Bitmap image = TaggedPicture(20, 10, false);
  const raster::Bitmap picture = TaggedPicture(30, 15, true);
  raster::Canvas canvas(image);
  RecordingHost host(&image);
  PlayTransition(host.run, canvas, picture, 23, Pacing::Delay(0), 4);
  EXPECT_EQ(host.messagePoints, 3);
  EXPECT_EQ(IsNew(host.frames[0].At(4, 0)), true);
  EXPECT_EQ(IsNew(host.frames[0].At(5, 0)), false);
  EXPECT_EQ(NotNewInPlace(image), 0);
}

TEST(Divisions, FailInsteadOfTrapping) {
  EXPECT_THROW(FDiv(1, 0), TransitionFailure);
  EXPECT_THROW(FDiv(0, 0), TransitionFailure);
  EXPECT_THROW(IDiv(1, 0), TransitionFailure);
  EXPECT_THROW(IDiv(INT_MIN, -1), TransitionFailure);
  EXPECT_EQ(IDiv(-7, 2), -3);
  EXPECT_EQ(FDiv(800, 64), 12.5);
}

}  // namespace
}  // namespace slidesaver::testing
