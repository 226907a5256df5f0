// How a picture becomes a full-screen frame and reaches the screen: the
// frame over the background, the fit of the picture onto it, the
// transition's step count, and the pick of an effect from the user's set.
#pragma once

#include <array>
#include <string_view>

#include "platform/pictures/picture.h"
#include "raster/arith.h"
#include "raster/raster.h"

namespace slidesaver {

// Step counts by EffectSpeed 1 (smoothest) to 10 (fastest) for the two
// screen widths the saver was tuned on. Speed 3 at 1024 is 400, not 512.
inline constexpr std::array<int, 10> StepsAt800 = {800, 600, 400, 200, 100, 60, 40, 20, 8, 4};
inline constexpr std::array<int, 10> StepsAt1024 = {1024, 768, 400, 256, 128, 64, 32, 16, 8, 4};

// The step count for a window windowWidth pixels wide: the tables at 800
// and 1024, otherwise (width div speed) rounded down to a multiple of 4.
// effectSpeed must be 1..10 (the loaded header is normalised).
int TransitionSteps(int windowWidth, int effectSpeed);

enum class FitMode { Natural, Stretch, Resize };

// Stretch wins over Resize.
constexpr FitMode FitModeOf(bool stretch, bool resize) {
  return stretch ? FitMode::Stretch : resize ? FitMode::Resize : FitMode::Natural;
}

// Where a picture of the given size goes on a frame of the given size.
// Natural: the picture's own size, centred (negative edges for a picture
// larger than the frame). Stretch: the whole frame. Resize: the largest
// centred rectangle with the picture's proportions, in integers: the fitted
// side is rounded down and placed half above and half below the frame's
// middle, each half rounded down (an odd height or width loses one pixel).
// A picture without pixels gets an empty rectangle.
raster::Rect FitRect(FitMode mode, int frameWidth, int frameHeight, int pictureWidth, int pictureHeight);

// The size a picture fitted in mode onto a frame is shown at, at most, for
// the decoder: none for a picture shown at its own size; inside
// the frame, keeping its proportions, for Resize.
constexpr pictures::SizeHint DecodeHint(FitMode mode, int frameWidth, int frameHeight) {
  if (mode == FitMode::Natural) return {};
  return {frameWidth, frameHeight, mode == FitMode::Resize};
}

// A width x height frame with the background drawn from its top left.
raster::Bitmap BackgroundFrame(int width, int height, const raster::Bitmap& background);

// Draws picture onto frame where fit places it; natural is its size in the
// file, which the decoder may have reduced.
void DrawFittedPicture(raster::Canvas& frame, FitMode fit, const raster::Bitmap& picture,
                       pictures::PictureSize natural);

// One byte of effectSet at a uniformly random position, as an effect
// number 0..255; 0 (a plain copy) for an empty set.
int RandomEffect(std::string_view effectSet, raster::RandomGenerator& rng);

}  // namespace slidesaver
