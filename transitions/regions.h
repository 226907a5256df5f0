// Region helpers shared by the region and random-shape effects.
#pragma once

#include "platform/gdi/gdi.h"

namespace slidesaver {

// A filled triangle with the given vertices (winding fill).
gdi::Region Triangle(int x1, int y1, int x2, int y2, int x3, int y3);

// Unites shape into region; an empty region is simply replaced.
void AddRegion(gdi::Region& region, const gdi::Region& shape);

// Copies source onto image through region (w x h at the origin), then leaves
// the image without any clip.
void CopyThroughRegion(gdi::Canvas& image, const gdi::Canvas& source, int w, int h, const gdi::Region& region);

}  // namespace slidesaver
