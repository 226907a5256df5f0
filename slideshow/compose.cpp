/*
 * Turns a decoded picture into a frame. The background is laid on a new bitmap, and the fit mode
 * decides the rectangle the picture is drawn into. The helpers also work out the transition's step
 * count from the window width and speed, and pick a random effect byte from the user's set.
 */
#include "slideshow/compose.h"

#include <cstdint>

namespace slidesaver {

int TransitionSteps(int windowWidth, int effectSpeed) {
  // Clamped so that the table indexes below stay in 0..9.
  const int speed = effectSpeed < 1 ? 1 : effectSpeed > 10 ? 10 : effectSpeed;
  if (windowWidth == 800) return StepsAt800[speed - 1];
  if (windowWidth == 1024) return StepsAt1024[speed - 1];
  // For a width of 1280 at speed 3: 1280 / 3 is 426, then / 4 * 4 gives 424.
  return windowWidth / speed / 4 * 4;
}

raster::Rect FitRect(FitMode mode, int frameWidth, int frameHeight, int pictureWidth, int pictureHeight) {
  // Guards the divisions by picture size in the Resize case.
  if (pictureWidth <= 0 || pictureHeight <= 0) return {};
  switch (mode) {
    case FitMode::Stretch: return {0, 0, frameWidth, frameHeight};
    case FitMode::Resize: {
      // 64-bit products: the same values as 32-bit ones for every picture the
      // decoders accept, without a chance of overflow.
      if (static_cast<double>(frameHeight) / pictureHeight >=
          static_cast<double>(frameWidth) / pictureWidth) {
        // Compares frame/picture ratios. A 400x300 picture on 1024x768 gives equal ratios, so h =
        // 1024*300/400 = 768 and the rectangle is {0, 0, 1024, 768}.
        const int h = static_cast<int>(static_cast<std::int64_t>(frameWidth) * pictureHeight / pictureWidth);
        return {0, frameHeight / 2 - h / 2, frameWidth, frameHeight / 2 + h / 2};
      }
      // A 300x300 picture on 1024x768 gives w = 768 and the rectangle {128, 0, 896, 768}.
      const int w = static_cast<int>(static_cast<std::int64_t>(frameHeight) * pictureWidth / pictureHeight);
      return {frameWidth / 2 - w / 2, 0, frameWidth / 2 + w / 2, frameHeight};
    }
    case FitMode::Natural: break;
  }
  // Centring can give negative edges: a 1000-wide picture on an 800-wide frame starts at x = -100.
  const int x = (frameWidth - pictureWidth) / 2, y = (frameHeight - pictureHeight) / 2;
  return {x, y, x + pictureWidth, y + pictureHeight};
}

raster::Bitmap BackgroundFrame(int width, int height, const raster::Bitmap& background) {
  raster::Bitmap frame(width, height);
  raster::Canvas(frame).Draw(0, 0, background);
  return frame;
}

void DrawFittedPicture(raster::Canvas& frame, FitMode fit, const raster::Bitmap& picture,
                       pictures::PictureSize natural) {
  // The place comes from the size in the file, not from the bitmap's size, so a picture the
  // decoder reduced still lands where its full size would fit.
  const raster::Rect place = FitRect(fit, frame.Width(), frame.Height(), natural.width, natural.height);
  if (fit == FitMode::Natural) {
    frame.Draw(place.left, place.top, picture);
  } else {
    frame.StretchDraw(place, picture);
  }
}

int RandomEffect(std::string_view effectSet, raster::RandomGenerator& rng) {
  if (effectSet.empty()) return 0;
  // The index comes from rng.Next over the set's length.
  const int i = rng.Next(static_cast<int>(effectSet.size()));
  // Read as unsigned, so a byte above 127 gives 128..255 rather than a negative number.
  return static_cast<unsigned char>(effectSet[static_cast<std::size_t>(i)]);
}

}  // namespace slidesaver
