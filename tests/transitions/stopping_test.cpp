// How the families of effects 65 to 108 stop early: a stop request after K
// frames ends the run at that frame, and a step count of zero fails the
// transition where the family first divides by it.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "tests/transitions/effect_frames.h"
#include "transitions/trans.h"

namespace slidesaver {
namespace {

using testing::RunFamily;
using testing::Scene;

using FamilyRoutine = void (*)(Frames&, raster::Canvas&, const raster::Canvas&, int w, int h, int kind);

// The box routines have no kinds of their own.
void BoxOut(Frames& frames, raster::Canvas& image, const raster::Canvas& source, int w, int h, int) {
  BoxOutEffect(frames, image, source, w, h);
}
void BoxIn(Frames& frames, raster::Canvas& image, const raster::Canvas& source, int w, int h, int) {
  BoxInEffect(frames, image, source, w, h);
}

// Runs kind of family on scene with n steps through host; random shapes
// draw from a fixed seed.
void RunKind(Scene& scene, FamilyRoutine family, int kind, int n, testing::RecordingHost& host) {
  raster::Rng().Seed(0x5eed1234u);
  RunFamily(
      scene, n, 0,
      [&](Frames& frames, raster::Canvas& image, const raster::Canvas& source) {
        family(frames, image, source, scene.W(), scene.H(), kind);
      },
      &host);
}

// The falling line's second band is drawn before the stop is seen; the
// stretch of the first frame stays right of it (band 2 reaches column 400).
void FallingLineKeepsItsFirstStretch(const Scene& scene, const testing::RecordingHost&) {
  long bad = 0;
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      bad += scene.image.At(x, y) != (x < 400 ? scene.picture.At(x, y) : scene.picture.At(200, y));
    }
  }
  EXPECT_EQ(bad, 0);
}

// Frames 0 to 2 only: the wipe reached legs 400 and 300.
void RegionWipedThreeFrames(const Scene& scene, const testing::RecordingHost&) {
  EXPECT_EQ(testing::CompareArea(scene.image, raster::Bitmap(800, 600, testing::kOld), scene.picture,
                                 testing::Tri({0, 0}, {0, 300}, {400, 0}))
                .count,
            0);
}

// A stopped random-shape run never reaches its frame limit's message box.
void NoMessageBox(const Scene&, const testing::RecordingHost& host) { EXPECT_TRUE(host.boxes.empty()); }

struct AbortCase {
  const char* name;
  FamilyRoutine family;
  int kind;
  int w, h;
  int steps;
  int abortAfter;
  bool sleepsEachFrame;                                        // a sleep after every frame up to the stop
  void (*check)(const Scene&, const testing::RecordingHost&);  // what else the stop leaves; may be null
};

const AbortCase kAbortCases[] = {
    {"box out", BoxOut, 0, 800, 600, 8, 2, true, nullptr},
    {"box in", BoxIn, 0, 800, 600, 8, 2, true, nullptr},
    {"falling line", FallingLineEffect, 1, 800, 600, 4, 1, true, FallingLineKeepsItsFirstStretch},
    {"ellipse", EllipseEffect, 3, 80, 60, 16, 2, false, nullptr},
    {"region", RegionEffect, 1, 800, 600, 8, 3, false, RegionWipedThreeFrames},
    {"random shape", RandomShapeEffect, 5, 100, 80, 4, 3, false, NoMessageBox},
    {"sweep", SweepEffect, 1, 800, 600, 16, 4, false, nullptr},
};

TEST(FamilyStops, AStopRequestEndsTheRunAtThatFrame) {
  for (const AbortCase& c : kAbortCases) {
    SCOPED_TRACE(c.name);
    Scene scene(c.w, c.h);
    testing::RecordingHost host;
    host.abortAfter = c.abortAfter;
    RunKind(scene, c.family, c.kind, c.steps, host);
    EXPECT_EQ(host.messagePoints, c.abortAfter);
    if (c.sleepsEachFrame) {
      EXPECT_EQ(host.sleeps.size(), static_cast<std::size_t>(c.abortAfter));
    }
    if (c.check) c.check(scene, host);
  }
}

struct ZeroStepsCase {
  const char* name;
  FamilyRoutine family;
  int firstKind, lastKind;
  int w, h;
  std::optional<int> messagePoints;  // frames shown before the failure, where it matters
  bool imageStaysOld;
};

const ZeroStepsCase kZeroStepsCases[] = {
    {"box out", BoxOut, 0, 0, 80, 60, 0, false},
    {"box in", BoxIn, 0, 0, 80, 60, 0, false},
    {"falling lines", FallingLineEffect, 1, 4, 80, 60, std::nullopt, true},
    // The growing ellipse divides only from its second frame on.
    {"growing ellipse", EllipseEffect, 1, 1, 80, 60, 1, false},
    {"other ellipses", EllipseEffect, 2, 6, 80, 60, 0, false},
    {"regions", RegionEffect, 1, 19, 40, 30, 0, false},
    {"sweep", SweepEffect, 1, 1, 80, 60, 0, false},
};

TEST(FamilyStops, ZeroStepsFailTheTransition) {
  for (const ZeroStepsCase& c : kZeroStepsCases) {
    for (int kind = c.firstKind; kind <= c.lastKind; ++kind) {
      SCOPED_TRACE(::testing::Message() << c.name << ", kind " << kind);
      Scene scene(c.w, c.h);
      testing::RecordingHost host;
      EXPECT_THROW(RunKind(scene, c.family, kind, 0, host), TransitionFailure);
      if (c.messagePoints) {
        EXPECT_EQ(host.messagePoints, *c.messagePoints);
      }
      if (c.imageStaysOld) {
        EXPECT_TRUE(scene.image == raster::Bitmap(c.w, c.h, testing::kOld));
      }
    }
  }
}

}  // namespace
}  // namespace slidesaver
