// The background painter: a two-colour gradient in bands.
#pragma once

#include <array>
#include <cstdint>

#include "platform/gdi/gdi.h"

namespace slidesaver {

// Painter styles: 0 left to right, 1 top to bottom, 2 ellipse, 3 box,
// 4 mirrored top and bottom, 5 mirrored left and right, 10 four fans,
// 12 diagonal.
enum : std::uint8_t {
  kGradientLeftToRight = 0,
  kGradientTopToBottom = 1,
  kGradientEllipse = 2,
  kGradientBox = 3,
  kGradientMirrorVertical = 4,
  kGradientMirrorHorizontal = 5,
  kGradientFans = 10,
  kGradientDiagonal = 12,
};

// The package's GradientStyle 1..8 at index 1..8; index 0 is unused.
inline constexpr std::array<std::uint8_t, 9> GradientStyleMap = {0, 1, 0, 2, 3, 4, 5, 10, 12};

// Paints (0, 0)-(rect.right, rect.bottom) of canvas; rect's left and top are
// ignored. A style outside the eight paints the area flat in the start colour.
void GradientFill(gdi::Canvas& canvas, std::uint8_t style, gdi::COLORREF startColor,
                  gdi::COLORREF endColor, const gdi::Rect& rect);

// Colour of band k of a gradient of d steps.
gdi::COLORREF GradientBandColor(gdi::COLORREF startColor, gdi::COLORREF endColor, int k, int d);

}  // namespace slidesaver
