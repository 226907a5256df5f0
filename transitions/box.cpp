// Effects 69 and 70: the new picture in a box growing from the centre, and in
// a rectangular ring closing in on it. Both keep the picture's aspect ratio.
#include <algorithm>

#include "raster/arith.h"
#include "transitions/strips.h"

namespace slidesaver {

namespace {

struct BoxGeometry {
  double ratio;  // H / W
  int cx;
  int cy;
  int d;  // pixel step per frame
};

BoxGeometry BoxSetup(int w, int h, int n) {
  BoxGeometry g;
  g.ratio = FDiv(h, w);
  g.cx = w / 2;
  g.cy = h / 2;
  // With more steps than columns the step would be 0 and the box would never
  // grow; a step of one pixel keeps the effect finite.
  g.d = std::max(1, IDiv(w, n));
  return g;
}

}  // namespace

void BoxOutEffect(Frames& frames, raster::Canvas& image, const raster::Canvas& source, int w, int h) {
  const BoxGeometry g = BoxSetup(w, h, frames.Steps());
  // A box for every half-width e = d, 2d, ... below cx + d.
  frames.Plan(g.cx > 0 ? (g.cx - 1) / g.d + 1 : 0);
  int e = g.d;
  raster::Rect previous;  // nothing but the box draws, so it still shows the new picture
  while (e < g.cx + g.d && !frames.Aborted()) {
    const int f = raster::Round(e * g.ratio);
    const raster::Rect box{g.cx - e, g.cy - f, g.cx + e, g.cy + f};
    CopyInPlaceExcept(image, source, box, previous);
    previous = box;
    e += g.d;
    frames.Pause();
  }
}

void BoxInEffect(Frames& frames, raster::Canvas& image, const raster::Canvas& source, int w, int h) {
  const BoxGeometry g = BoxSetup(w, h, frames.Steps());
  const int cx = g.cx, cy = g.cy, d = g.d;
  // A ring for every half-width e = cx + d, cx, ... down to d.
  frames.Plan(cx / d + 1);
  int e = cx + d;
  while (d <= e && !frames.Aborted()) {
    const int f = raster::Round(e * g.ratio);
    // The right and bottom bands come with reversed edges; the same rectangle
    // as source and destination copies them unmirrored.
    const raster::Rect bands[] = {
        {cx - e, cy - f, cx - e + d, cy + f},
        {cx + e, cy - f, cx + e - d, cy + f},
        {cx - e + d, cy - f, cx + e - d + 1, cy - f + d + 1},
        {cx - e + d, cy + f, cx + e - d + 1, cy + f - d - 1},
    };
    for (const raster::Rect& band : bands) image.CopyRect(band, source, band);
    e -= d;
    frames.Pause();
  }
}

}  // namespace slidesaver
