// Effects 65 to 68: one band wipes the new picture in, and after every step
// the line of the new picture at the band's leading edge is stretched over
// the part not yet covered, which streaks it ahead of the band.
#include <algorithm>

#include "raster/arith.h"
#include "transitions/strips.h"

namespace slidesaver {

namespace {

// Height of the band the vertical kinds stretch their row into first.
constexpr int kLineBand = 60;

}  // namespace

void FallingLineEffect(Frames& frames, raster::Canvas& image, const raster::Canvas& source, int w, int h,
                       int kind) {
  const int n = frames.Steps();
  const double stepX = FDiv(w, n), stepY = FDiv(h, n);
  const int bandX = raster::Ceil(stepX), bandY = raster::Ceil(stepY);
  WipeBand band;
  switch (kind) {
    case 1: band.Init(0, 0, bandX, h, n, stepX, 0, image, source); break;
    case 2: band.Init(w, 0, -bandX, h, n, -stepX, 0, image, source); break;
    case 3: band.Init(0, 0, w, bandY, n, 0, stepY, image, source); break;
    default: band.Init(0, h, w, -bandY, n, 0, -stepY, image, source); break;
  }
  // A frame's streak covers all that later bands and streaks will cover, so
  // a hidden frame paints its band only.
  frames.Plan(std::max(1, n));
  // The band's last step paints its last stretch and ends the loop unstretched.
  while (band.Step() && !frames.Aborted()) {
    if (!frames.Shown()) {
      frames.Pause();
      continue;
    }
    const int x = raster::Round(band.X()), y = raster::Round(band.Y());
    switch (kind) {
      case 1: image.CopyRect({x, 0, w, h}, source, {x, 0, x + 1, h}); break;
      case 2: image.CopyRect({0, 0, x, h}, source, {x, 0, x + 1, h}); break;
      case 3:
        image.CopyRect({0, y, w, y + kLineBand}, source, {0, y, w, y + 1});
        image.CopyRect({0, y + kLineBand, w, h}, image, {0, y, w, y + kLineBand});
        break;
      default:
        image.CopyRect({0, y - kLineBand, w, y}, source, {0, y, w, y + 1});
        image.CopyRect({0, 0, w, y - kLineBand}, image, {0, y - kLineBand, w, y});
        break;
    }
    frames.Pause();
  }
  frames.EndWithoutPause();
}

}  // namespace slidesaver
