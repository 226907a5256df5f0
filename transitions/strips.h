// The strip animators the slide, unfold and falling-line effects are built
// from, the fixed strip lists the families keep them in, the frame loop
// those families share, and the set-up rows the slide and unfold families
// are described by in the effect table.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "raster/raster.h"
#include "transitions/families.h"

namespace slidesaver {

// A strip sliding into place: a fixed rectangle of the target (the strip)
// shows the matching part of the source displaced by an offset; the offset
// moves toward (0, 0) by (dx, dy) per step, and nothing beyond the strip's
// edges is ever drawn.
class SlidingStrip {
 public:
  void Init(int x0, int y0, int steps, double dx, double dy, int left, int top, int right, int bottom,
            raster::Canvas& image, const raster::Canvas& source);
  // Moves, then draws one frame of the strip; true while steps remain. In a
  // frame that is not shown, only the part that the strip's next step will
  // not cover is drawn: the next step draws the rest anew, so every shown
  // frame comes out the same.
  bool Step(bool shown = true);

  int StepsLeft() const { return stepsLeft_; }
  double OffsetX() const { return x_; }
  double OffsetY() const { return y_; }

 private:
  int stepsLeft_ = 0;
  double x_ = 0;
  double y_ = 0;
  double dx_ = 0;
  double dy_ = 0;
  int left_ = 0;
  int right_ = 0;
  int top_ = 0;
  int bottom_ = 0;
  const raster::Canvas* source_ = nullptr;
  raster::Canvas* target_ = nullptr;
};

// A band wiping the new picture in: copies the rectangle from (x, y) to
// (x + sizeX, y + sizeY) of the source to the same place of the target,
// then moves by (dx, dy). Bands painted earlier stay.
class WipeBand {
 public:
  void Init(int x0, int y0, int sizeX, int sizeY, int steps, double dx, double dy, raster::Canvas& image,
            const raster::Canvas& source);
  // Draws (when any edge pair lies within the image), then moves; true while
  // steps remain.
  bool Step();

  // Set where nothing but bands of the new picture in place draws during the
  // transition (the unfold family): what this band painted in its previous
  // frame still holds the new picture, so only the rest of its rectangle is
  // copied. The image comes out the same, for a fraction of the copying.
  void SkipPainted() { skipPainted_ = true; }

  int StepsLeft() const { return stepsLeft_; }
  double X() const { return x_; }
  double Y() const { return y_; }

 private:
  int imageWidth_ = 0;
  int imageHeight_ = 0;
  int stepsLeft_ = 0;
  double x_ = 0;
  double y_ = 0;
  double sizeX_ = 0;
  double sizeY_ = 0;
  double dx_ = 0;
  double dy_ = 0;
  const raster::Canvas* source_ = nullptr;
  raster::Canvas* target_ = nullptr;
  bool skipPainted_ = false;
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
inline constexpr int kSlideSlots = 40;        // slide family's sliding strips
inline constexpr int kSlideBandSlots = 2;     // slide family's bands (effect 10)
inline constexpr int kUnfoldBandSlots = 64;   // unfold family's bands
inline constexpr int kSteppedBandSlots = 40;  // how far StepBands looks
using SlideList = std::array<std::optional<SlidingStrip>, kSlideSlots>;
using SlideBandList = std::array<std::optional<WipeBand>, kSlideBandSlots>;
using UnfoldBandList = std::array<std::optional<WipeBand>, kUnfoldBandSlots>;

// Steps every sliding strip, then every band, once, in list order; true
// while any still has steps. shown: whether the frame will reach the screen.
bool StepStrips(std::span<std::optional<SlidingStrip>> slides, std::span<std::optional<WipeBand>> bands,
                bool shown = true);
// The same over the first 40 slots of the unfold family's list.
bool StepBands(std::span<std::optional<WipeBand>> bands);

// The frames a strip family draws: as many as its longest strip has steps,
// and one (that draws nothing) when no strip has any.
std::int64_t StripFrameCount(std::span<const std::optional<SlidingStrip>> slides,
                             std::span<const std::optional<WipeBand>> bands);

// Draws frames with stepFrame(shown) until it reports no strip left or a stop
// is requested right after a frame, pausing between frames.
template <typename StepFrame>
void StripFrameLoop(Frames& frames, StepFrame&& stepFrame) {
  while (stepFrame(frames.Shown()) && !frames.Aborted()) frames.Pause();
  frames.EndWithoutPause();
}

// A sliding strip's set-up values, worked out before the first frame.
struct SlideSetup {
  raster::Rect strip;
  int x0 = 0;
  int y0 = 0;
  double dx = 0;
  double dy = 0;
  int steps = 0;
  bool fromOld = false;  // content from the old picture (effect 10's doors)
  friend bool operator==(const SlideSetup&, const SlideSetup&) = default;
};

// A wipe band's set-up values.
struct BandSetup {
  int x0 = 0;
  int y0 = 0;
  int sizeX = 0;
  int sizeY = 0;
  int steps = 0;
  double dx = 0;
  double dy = 0;
  friend bool operator==(const BandSetup&, const BandSetup&) = default;
};

// The image size and step count set-ups are worked out for, wide enough
// that products such as k * w and n + k * q cannot overflow while they are
// formed.
struct SetupSize {
  std::int64_t w;
  std::int64_t h;
  std::int64_t n;
};

// One row of an effect's set-ups: the strips in slots base + k, for k from
// first to last in steps of stride, each made by make(size, k).
template <typename Setup>
struct SetupRow {
  int effect;
  int base;
  int first;
  int last;
  int stride;
  Setup (*make)(const SetupSize& size, std::int64_t k);
};
inline constexpr int kEveryK = 1;       // stride: every k
inline constexpr int kEveryOtherK = 2;  // stride: only even or only odd k

// The set-ups of one strip effect, in slot order.
struct StripSetups {
  int slideCount = 0;
  std::array<SlideSetup, 20> slides;
  int bandCount = 0;
  std::array<BandSetup, 32> bands;
};
// A strip family's set-up rows, in any order; an effect's rows fill its
// slots 0, 1, ... each exactly once. The family draws the strips made from
// them with play.
struct StripFamily {
  std::span<const SetupRow<SlideSetup>> slides;
  std::span<const SetupRow<BandSetup>> bands;
  void (*play)(Frames& frames, raster::Canvas& image, const raster::Canvas& source,
               const StripSetups& setups);
};
extern const StripFamily kSlideFamily;   // slide.cpp
extern const StripFamily kUnfoldFamily;  // unfold.cpp

// Effect's set-ups from family's rows at size w x h and n steps. Fails with
// TransitionFailure where a divisor is 0 or a value overflows.
StripSetups MakeStripSetups(const StripFamily& family, int effect, int w, int h, int n);
// The same for effect 1..64, from the family the effect table routes it to.
StripSetups StripSetupsOf(int effect, int w, int h, int n);

}  // namespace slidesaver
