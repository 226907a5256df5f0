#include "slideshow/compose.h"

#include <cstdint>

namespace slidesaver {

int TransitionSteps(int windowWidth, int effectSpeed) {
  const int speed = effectSpeed < 1 ? 1 : effectSpeed > 10 ? 10 : effectSpeed;
  if (windowWidth == 800) return StepsAt800[speed - 1];
  if (windowWidth == 1024) return StepsAt1024[speed - 1];
  return windowWidth / speed / 4 * 4;
}

raster::Rect FitRect(FitMode mode, int FW, int FH, int PW, int PH) {
  if (PW <= 0 || PH <= 0) return {};
  switch (mode) {
    case FitMode::Stretch: return {0, 0, FW, FH};
    case FitMode::Resize: {
      // 64-bit products: the same values as 32-bit ones for every picture the
      // decoders accept, without a chance of overflow.
      if (static_cast<double>(FH) / PH >= static_cast<double>(FW) / PW) {
        const int h = static_cast<int>(static_cast<std::int64_t>(FW) * PH / PW);
        return {0, FH / 2 - h / 2, FW, FH / 2 + h / 2};
      }
      const int w = static_cast<int>(static_cast<std::int64_t>(FH) * PW / PH);
      return {FW / 2 - w / 2, 0, FW / 2 + w / 2, FH};
    }
    case FitMode::Natural: break;
  }
  const int x = (FW - PW) / 2, y = (FH - PH) / 2;
  return {x, y, x + PW, y + PH};
}

raster::Bitmap BackgroundFrame(int width, int height, const raster::Bitmap& background) {
  raster::Bitmap frame(width, height);
  raster::Canvas(frame).Draw(0, 0, background);
  return frame;
}

void DrawFittedPicture(raster::Canvas& frame, FitMode fit, const raster::Bitmap& picture,
                       pictures::PictureSize natural) {
  const raster::Rect place = FitRect(fit, frame.Width(), frame.Height(), natural.width, natural.height);
  if (fit == FitMode::Natural) {
    frame.Draw(place.left, place.top, picture);
  } else {
    frame.StretchDraw(place, picture);
  }
}

int RandomEffect(std::string_view effectSet, raster::RandomGenerator& rng) {
  if (effectSet.empty()) return 0;
  const int i = rng.Next(static_cast<int>(effectSet.size()));
  return static_cast<unsigned char>(effectSet[static_cast<std::size_t>(i)]);
}

}  // namespace slidesaver
