// Which input ends the saver: keys, mouse buttons, activation changes, and
// pointer moves beyond the jitter every mouse has at the start.
#pragma once

#include "platform/forms/forms.h"
#include "raster/raster.h"

namespace slidesaver {

// How far the pointer may wander from where it was when the saver appeared.
inline constexpr int kMouseJitter = 5;

// Whether input ends the saver, before F1 and F2 have their say: any key
// pressed or released, a button pressed (not released), any change of
// activation, and a pointer move that leaves startPos by more than
// kMouseJitter along either axis.
bool InputEndsSaver(const forms::InputEvent& input, raster::Point startPos);

// Whether input is key pressed without Alt, the press F1 and F2 act on.
bool PressesKey(const forms::InputEvent& input, forms::Key key);

}  // namespace slidesaver
