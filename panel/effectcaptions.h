// The captions the configuration panel lists the effects under, in Chinese
// (UTF-8). The maker and the render tool's contact sheets show the same.
#pragma once

#include "transitions/trans.h"

namespace slidesaver {

// The caption of effect 1..102; "" for 0, 103..108 and numbers outside
// 0..108.
const char* EffectCaption(int effect);

}  // namespace slidesaver
