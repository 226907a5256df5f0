// The strip animators the slide, unfold and falling-line effects are built
// from, the fixed strip lists the families keep them in, and the frame loop
// those families share.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "raster/raster.h"
#include "transitions/families.h"

namespace slidesaver {

// Shows a fixed rectangle of the target (the strip) filled with the matching
// part of Source, displaced by (X, Y); the displacement moves toward (0, 0)
// by (DX, DY) per step, and nothing beyond the strip's edges is ever drawn.
class TSlide {
 public:
  void Init(int x0, int y0, int steps, double dx, double dy, int left, int top, int right, int bottom,
            raster::Canvas& image, const raster::Canvas& source);
  // Moves, then draws one frame of the strip; true while steps remain. In a
  // frame that is not shown, only the part that the strip's next step will
  // not cover is drawn: the next step draws the rest anew, so every shown
  // frame comes out the same.
  bool Step(bool shown = true);

  int ImageWidth = 0;
  int ImageHeight = 0;
  int StepsLeft = 0;
  double X = 0;
  double Y = 0;
  double DX = 0;
  double DY = 0;
  int Left = 0;
  int Right = 0;
  int Top = 0;
  int Bottom = 0;
  const raster::Canvas* Source = nullptr;
  raster::Canvas* Target = nullptr;
};

// Copies the rectangle from (X, Y) to (X + SizeX, Y + SizeY) of Source to the
// same place of the target, then moves it by (DX, DY). Bands painted earlier
// stay, so a moving fold wipes the new picture in.
class TFold {
 public:
  void Init(int x0, int y0, int sizeX, int sizeY, int steps, double dx, double dy, raster::Canvas& image,
            const raster::Canvas& source);
  // Draws (when any edge pair lies within the image), then moves; true while
  // steps remain.
  bool Step();

  int ImageWidth = 0;
  int ImageHeight = 0;
  int StepsLeft = 0;
  double X = 0;
  double Y = 0;
  double SizeX = 0;
  double SizeY = 0;
  double DX = 0;
  double DY = 0;
  const raster::Canvas* Source = nullptr;
  raster::Canvas* Target = nullptr;
  // Set where nothing but folds of the new picture in place draws during the
  // transition (the unfold family): what this fold painted in its previous
  // frame still holds the new picture, so only the rest of its rectangle is
  // copied. The image comes out the same, for a fraction of the copying.
  bool SkipPainted = false;

 private:
  raster::Rect painted_;  // rectangle drawn in the previous visible frame
};

// Copies rectangle r of the new picture to the same place of the image,
// leaving out the part of `painted` that r covers: an effect passes what it
// copied the frame before, which still holds the new picture, so only what
// changes is copied. r is taken as it stands (edges in order).
void CopyInPlaceExcept(raster::Canvas& image, const raster::Canvas& source, const raster::Rect& r,
                       const raster::Rect& painted);

// The families' strip lists: used slots first, then empty ones; stepping
// stops at the first empty slot.
inline constexpr int kSlideSlots = 40;        // slide family's slides
inline constexpr int kSlideFoldSlots = 2;     // slide family's folds (effect 10)
inline constexpr int kFoldSlots = 64;         // unfold family's folds
inline constexpr int kSteppedFoldSlots = 40;  // how far StepFolds looks
using SlideList = std::array<std::optional<TSlide>, kSlideSlots>;
using SlideFoldList = std::array<std::optional<TFold>, kSlideFoldSlots>;
using FoldList = std::array<std::optional<TFold>, kFoldSlots>;

// Steps every slide, then every fold, once, in list order; true while any
// strip still has steps. shown: whether the frame will reach the screen.
bool StepStrips(std::span<std::optional<TSlide>> slides, std::span<std::optional<TFold>> folds,
                bool shown = true);
// The same over the first 40 slots of the unfold family's list.
bool StepFolds(std::span<std::optional<TFold>> folds);

// The frames a strip family draws: as many as its longest strip has steps,
// and one (that draws nothing) when no strip has any.
std::int64_t StripFrameCount(std::span<const std::optional<TSlide>> slides,
                             std::span<const std::optional<TFold>> folds);

// Draws frames with stepFrame(shown) until it reports no strip left or a stop
// is requested right after a frame, pausing between frames.
template <typename StepFrame>
void StripFrameLoop(Frames& frames, StepFrame&& stepFrame) {
  while (stepFrame(frames.Shown()) && !frames.Aborted()) frames.Pause();
  frames.EndWithoutPause();
}

// A strip's set-up values, worked out before the first frame.
struct SlideSetup {
  raster::Rect strip;  // Left, Top, Right, Bottom
  int x0 = 0;
  int y0 = 0;
  double dx = 0;
  double dy = 0;
  int steps = 0;
  bool fromOld = false;  // content from the old picture (effect 10's doors)
  friend bool operator==(const SlideSetup&, const SlideSetup&) = default;
};

struct FoldSetup {
  int x0 = 0;
  int y0 = 0;
  int sizeX = 0;
  int sizeY = 0;
  int steps = 0;
  double dx = 0;
  double dy = 0;
  friend bool operator==(const FoldSetup&, const FoldSetup&) = default;
};

// Set-ups of the slide effects 1..22 (kind = effect): slides in slot order,
// then effect 10's two folds.
struct SlideEffectSetup {
  int slideCount = 0;
  std::array<SlideSetup, 20> slides;
  int foldCount = 0;
  std::array<FoldSetup, 2> folds;
};
SlideEffectSetup SlideSetups(int kind, int w, int h, int n);

// Set-ups of the unfold and line effects 23..64 (kind = effect - 22), in slot
// order. Fails with TransitionFailure where a divisor is 0.
struct UnfoldEffectSetup {
  int count = 0;
  std::array<FoldSetup, 32> folds;
};
UnfoldEffectSetup UnfoldSetups(int kind, int w, int h, int n);
// How many folds kind creates.
int UnfoldFoldCount(int kind);

}  // namespace slidesaver
