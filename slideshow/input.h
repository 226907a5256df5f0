// Which input ends the saver: keys, mouse buttons, activation changes, and
// pointer moves beyond the jitter every mouse has at the start.
#pragma once

#include "platform/forms/forms.h"
#include "raster/raster.h"

namespace slidesaver {

// How far the pointer may wander from where it was when the saver appeared.
inline constexpr int kMouseJitter = 5;

// Whether m ends the saver, before F1 and F2 have their say. A pointer move
// counts when it leaves startPos by more than kMouseJitter along either
// axis; its position is read as two unsigned 16-bit halves of lParam.
bool InputEndsSaver(const forms::Message& m, raster::Point startPos);

}  // namespace slidesaver
