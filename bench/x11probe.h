// Comparing pixels read off the screen, whose colours a server may round.
#pragma once

#include "raster/raster.h"
#include "tests/support/x11.h"

namespace bench {

using testsupport::ScreenProbe;

// Whether two pixels differ by at most tolerance in each of red, green, blue.
bool Near(raster::Pixel a, raster::Pixel b, int tolerance);

}  // namespace bench
