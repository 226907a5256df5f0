// Region helpers shared by the effects that draw through clipping regions.
#pragma once

#include <cstdint>

#include "platform/gdi/gdi.h"

namespace slidesaver {

// A filled triangle over the three vertices (winding fill); empty when the
// vertices are on one line. Vertices may lie outside the image.
gdi::Region Triangle(int x1, int y1, int x2, int y2, int x3, int y3);

// region := region united with extra; extra is used up.
void AddRegion(gdi::Region& region, gdi::Region&& extra);

// Copies the new picture onto the image inside region only. The region is
// used up, and the image is left with no clip at all, whatever it had.
void CopyThroughRegion(gdi::Canvas& image, const gdi::Canvas& source, gdi::Region&& region);

// Ceiling of the exact quotient a / b; a zero divisor fails the transition.
// The shapes' sizes are exact fractions of the picture, and rounding them
// through floating point would move a shape by a pixel where they are whole.
int CeilDiv(std::int64_t a, std::int64_t b);

}  // namespace slidesaver
