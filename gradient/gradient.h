// The background painter: a two-colour gradient in bands.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "raster/raster.h"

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
void GradientFill(raster::Canvas& canvas, std::uint8_t style, raster::COLORREF startColor, raster::COLORREF endColor,
                  const raster::Rect& rect);

// One flat-coloured shape of a gradient, in painting order.
struct GradientShape {
  enum Kind { kRect, kEllipse, kPolygon } kind;
  int band;  // colour of band `band` of a gradient of `steps` steps
  int steps;
  raster::Rect rect;                  // kRect, kEllipse
  std::array<raster::Point, 4> quad;  // kPolygon
};

// The shapes GradientFill paints for a style over a W x H area; empty for a
// style outside the eight.
std::vector<GradientShape> GradientShapes(std::uint8_t style, int w, int h);

// Colour of band k of a gradient of d steps.
raster::COLORREF GradientBandColor(raster::COLORREF startColor, raster::COLORREF endColor, int k, int d);

}  // namespace slidesaver
