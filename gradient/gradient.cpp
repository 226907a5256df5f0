/*
 * Paints a two-colour gradient as a list of flat shapes drawn one after another, later ones over
 * earlier ones. GradientShapes turns a style and an area size into shapes, each tagged with a band
 * k and a step count d. GradientBandColor turns those two numbers into a colour by moving each
 * channel linearly. GradientFill floods an off-screen bitmap with the start colour, paints every
 * shape in list order, and copies the bitmap to the canvas origin.
 */
#include "gradient/gradient.h"

#include "raster/arith.h"

namespace slidesaver {

using raster::MulDiv;
using raster::Point;
using raster::Rect;
using raster::Trunc;

// Each channel moves from start to end in proportion k/d; red 0 to 255 at k = 128, d = 255 gives
// MulDiv(128, 255, 255) = 128.
raster::COLORREF GradientBandColor(raster::COLORREF startColor, raster::COLORREF endColor, int k, int d) {
  auto channel = [&](int shift) {
    const int c1 = static_cast<int>((startColor >> shift) & 0xff);
    const int c2 = static_cast<int>((endColor >> shift) & 0xff);
    // Taken as a byte: MulDiv's -1 for a zero divisor (a one-pixel mirrored
    // gradient) wraps instead of escaping the byte.
    return (c1 + MulDiv(k, c2 - c1, d)) & 0xff;
  };
  return raster::RGB(channel(0), channel(8), channel(16));
}

std::vector<GradientShape> GradientShapes(std::uint8_t style, int w, int h) {
  std::vector<GradientShape> out;
  auto rect = [&](int k, int d, Rect r) { out.push_back({GradientShape::kRect, k, d, r, {}}); };
  auto ellipse = [&](int k, int d, Rect r) { out.push_back({GradientShape::kEllipse, k, d, r, {}}); };
  auto polygon = [&](int k, int d, std::array<Point, 4> q) {
    out.push_back({GradientShape::kPolygon, k, d, {}, q});
  };
  // Half sizes rounded down, used by the mirrored, fan and diagonal styles.
  const int w2 = w / 2, h2 = h / 2;

  switch (style) {
    case kGradientTopToBottom:
      // 256 bands of geometry against 255 colour steps.
      for (int k = 0; k <= 255; ++k) rect(k, 255, {0, MulDiv(k, h, 256), w, MulDiv(k + 1, h, 256)});
      break;
    case kGradientLeftToRight:
      for (int k = 0; k <= 255; ++k) rect(k, 255, {MulDiv(k, w, 256), 0, MulDiv(k + 1, w, 256), h});
      break;
    case kGradientEllipse: {
      // Starts a quarter size beyond each edge, plus 4 past the far ones, and steps inward before
      // each draw; for w = 620, sx = 3, so the first ellipse spans x -152..776 and the last
      // 313..311.
      double x1 = 0 - w / 4.0, x2 = w + w / 4.0 + 4, y1 = 0 - h / 4.0, y2 = h + h / 4.0 + 4;
      const double sx = (w / 4.0 + w / 2.0) / 155, sy = (h / 4.0 + h / 2.0) / 155;
      for (int k = 0; k <= 155; ++k) {
        x1 += sx, x2 -= sx, y1 += sy, y2 -= sy;
        ellipse(k, 155, {Trunc(x1), Trunc(y1), Trunc(x2), Trunc(y2)});
      }
      break;
    }
    case kGradientBox: {
      double x1 = 0, y1 = 0, x2 = w, y2 = h;
      // Each side moves in by half the size over 255 steps, drawn before stepping; w = 510 moves
      // each side by 1 per band.
      const double sx = w / 2.0 / 255, sy = h / 2.0 / 255;
      for (int k = 0; k <= 255; ++k) {
        rect(k, 255, {Trunc(x1), Trunc(y1), Trunc(x2), Trunc(y2)});
        x1 += sx, x2 -= sx, y1 += sy, y2 -= sy;
      }
      break;
    }
    case kGradientMirrorVertical:
      // The mirrored band is handed over upside down; the fill takes it as
      // the row just above the line H - k.
      for (int k = 0; k <= h2; ++k) {
        // MulDiv(k, h2, h2) is k when h2 > 0, so each band is one row, laid from both edges toward
        // the middle.
        rect(k, h2, {0, MulDiv(k, h2, h2), w, MulDiv(k + 1, h2, h2)});
        rect(k, h2, {0, h - MulDiv(k, h2, h2), w, h - MulDiv(k + 1, h2, h2)});
      }
      break;
    case kGradientMirrorHorizontal:
      for (int k = 0; k <= w2; ++k) {
        rect(k, w2, {MulDiv(k, w2, w2), 0, MulDiv(k + 1, w2, w2), h});
        rect(k, w2, {w - MulDiv(k, w2, w2), 0, w - MulDiv(k + 1, w2, w2), h});
      }
      break;
    case kGradientFans:
      for (int k = 0; k <= 255; ++k) {
        // Each band is a thin triangle from the centre to one step along an edge; the fourth point
        // repeats the third to fill the four-point quad.
        const int xa = MulDiv(k, w, 255), xb = MulDiv(k + 1, w, 255);
        const int ya = MulDiv(k, h, 255), yb = MulDiv(k + 1, h, 255);
        polygon(k, 255, {{{w2, h2}, {0, ya}, {0, yb}, {0, yb}}});
        polygon(k, 255, {{{w2, h2}, {w, h - ya}, {w, h - yb}, {w, h - yb}}});
        polygon(k, 255, {{{w2, h2}, {xa, 0}, {xb, 0}, {xb, 0}}});
        polygon(k, 255, {{{w2, h2}, {w - xa, h}, {w - xb, h}, {w - xb, h}}});
      }
      break;
    case kGradientDiagonal:
      for (int k = 0; k <= 255; ++k) {
        // Band 0 covers the whole area; as k grows, corners (dx, dy) and (w - dx, h - dy) approach
        // the centre, narrowing the quad onto the line from (0, h) to (w, 0).
        const int dx = MulDiv(k, w2, 255), dy = MulDiv(k, h2, 255);
        polygon(k, 255, {{{dx, dy}, {0, h}, {w - dx, h - dy}, {w, 0}}});
      }
      break;
    default: break;
  }
  return out;
}

void GradientFill(raster::Canvas& canvas, std::uint8_t style, raster::COLORREF startColor, raster::COLORREF endColor,
                  const raster::Rect& rect) {
  // Only right and bottom give the size, and the result lands at the canvas origin.
  const int w = rect.right, h = rect.bottom;
  if (w <= 0 || h <= 0) return;
  // Draw off-screen and put the result on the canvas in one copy.
  raster::Bitmap bmp(w, h);
  raster::Canvas c(bmp);
  c.SetBrushColor(startColor);
  c.FillRect({0, 0, w, h});  // what an unknown style leaves
  for (const GradientShape& s : GradientShapes(style, w, h)) {
    c.SetBrushColor(GradientBandColor(startColor, endColor, s.band, s.steps));
    switch (s.kind) {
      case GradientShape::kRect: c.FillRect(s.rect); break;
      case GradientShape::kEllipse: c.Ellipse(s.rect); break;
      case GradientShape::kPolygon: c.Polygon(s.quad); break;
    }
  }
  canvas.BitBlt(0, 0, bmp);
}

}  // namespace slidesaver
