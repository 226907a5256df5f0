// The two sample pictures the panel's effect preview moves between, painted
// in code: white clouds in a blue sky, and an orange sunset over water.
#pragma once

#include "platform/gdi/gdi.h"

namespace slidesaver {

gdi::Bitmap CloudsPicture(int width, int height);
gdi::Bitmap SunsetPicture(int width, int height);

}  // namespace slidesaver
