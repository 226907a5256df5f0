// Region helpers shared by the effects that draw through clipping regions.
#pragma once

#include <cstdint>
#include <optional>

#include "raster/raster.h"
#include "transitions/families.h"

namespace slidesaver {

// A filled triangle over the three vertices (winding fill); empty when the
// vertices are on one line. Vertices may lie outside the image.
raster::Region Triangle(int x1, int y1, int x2, int y2, int x3, int y3);

// region := region united with extra; extra is used up.
void AddRegion(raster::Region& region, raster::Region&& extra);

// Copies the new picture onto the image inside region only. The region is
// used up, and the image is left with no clip at all, whatever it had.
void CopyThroughRegion(raster::Canvas& image, const raster::Canvas& source, raster::Region&& region);

// Copies the new picture through one region a frame. A frame that will not
// be shown only keeps its region, and the next shown frame copies through
// all that were kept at once: every copy puts the new picture's own pixels
// in place, so what the shown frame leaves is the same. For the same reason
// a clocked transition leaves out what earlier frames copied already.
class RegionCopier {
 public:
  RegionCopier(Frames& frames, raster::Canvas& image, const raster::Canvas& source)
      : frames_(frames), image_(image), source_(source) {}
  // This frame's region; none for a frame that copies nothing.
  void Copy(std::optional<raster::Region> region);

 private:
  Frames& frames_;
  raster::Canvas& image_;
  const raster::Canvas& source_;
  std::optional<raster::Region> kept_;
  std::optional<raster::Region> painted_;  // clocked: all that was copied
};

// Ceiling of the exact quotient a / b; a zero divisor fails the transition.
// The shapes' sizes are exact fractions of the picture, and rounding them
// through floating point would move a shape by a pixel where they are whole.
int CeilDiv(std::int64_t a, std::int64_t b);

}  // namespace slidesaver
