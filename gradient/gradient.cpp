#include "gradient/gradient.h"

#include <cmath>

#include "platform/gdi/arith.h"

namespace slidesaver {

using gdi::MulDiv;
using gdi::Point;
using gdi::Rect;
using gdi::Trunc;

gdi::COLORREF GradientBandColor(gdi::COLORREF startColor, gdi::COLORREF endColor, int k, int d) {
  auto channel = [&](int shift) {
    const int c1 = static_cast<int>((startColor >> shift) & 0xff);
    const int c2 = static_cast<int>((endColor >> shift) & 0xff);
    // MulDiv of a zero divisor gives -1; keep the byte arithmetic of the
    // original, which wraps such a value into the byte.
    return (c1 + MulDiv(k, c2 - c1, d)) & 0xff;
  };
  return gdi::RGB(channel(0), channel(8), channel(16));
}

void GradientFill(gdi::Canvas& canvas, std::uint8_t style, gdi::COLORREF startColor,
                  gdi::COLORREF endColor, const gdi::Rect& rect) {
  const int w = rect.right, h = rect.bottom;
  if (w <= 0 || h <= 0) return;
  // Draw off-screen and put the result on the canvas in one copy.
  gdi::Bitmap bmp(w, h);
  gdi::Canvas c(bmp);
  auto band = [&](int k, int d) { c.SetBrushColor(GradientBandColor(startColor, endColor, k, d)); };
  const int w2 = w / 2, h2 = h / 2;

  switch (style) {
    case kGradientTopToBottom:
      for (int k = 0; k <= 255; ++k) {
        band(k, 255);
        c.FillRect({0, MulDiv(k, h, 256), w, MulDiv(k + 1, h, 256)});
      }
      break;
    case kGradientLeftToRight:
      for (int k = 0; k <= 255; ++k) {
        band(k, 255);
        c.FillRect({MulDiv(k, w, 256), 0, MulDiv(k + 1, w, 256), h});
      }
      break;
    case kGradientEllipse: {
      double x1 = 0 - w / 4.0, x2 = w + w / 4.0 + 4, y1 = 0 - h / 4.0, y2 = h + h / 4.0 + 4;
      const double sx = (w / 4.0 + w / 2.0) / 155, sy = (h / 4.0 + h / 2.0) / 155;
      for (int k = 0; k <= 155; ++k) {
        x1 += sx, x2 -= sx, y1 += sy, y2 -= sy;
        band(k, 155);
        c.Ellipse({Trunc(x1), Trunc(y1), Trunc(x2), Trunc(y2)});
      }
      break;
    }
    case kGradientBox: {
      double x1 = 0, y1 = 0, x2 = w, y2 = h;
      const double sx = w / 2.0 / 255, sy = h / 2.0 / 255;
      for (int k = 0; k <= 255; ++k) {
        band(k, 255);
        c.FillRect({Trunc(x1), Trunc(y1), Trunc(x2), Trunc(y2)});
        x1 += sx, x2 -= sx, y1 += sy, y2 -= sy;
      }
      break;
    }
    case kGradientMirrorVertical: {
      const int m = h2;
      for (int k = 0; k <= m; ++k) {
        band(k, m);
        c.FillRect({0, MulDiv(k, m, m), w, MulDiv(k + 1, m, m)});
        c.FillRect({0, h - MulDiv(k, m, m), w, h - MulDiv(k + 1, m, m)});
      }
      break;
    }
    case kGradientMirrorHorizontal: {
      const int m = w2;
      for (int k = 0; k <= m; ++k) {
        band(k, m);
        c.FillRect({MulDiv(k, m, m), 0, MulDiv(k + 1, m, m), h});
        c.FillRect({w - MulDiv(k, m, m), 0, w - MulDiv(k + 1, m, m), h});
      }
      break;
    }
    case kGradientFans:
      for (int k = 0; k <= 255; ++k) {
        const int xa = MulDiv(k, w, 255), xb = MulDiv(k + 1, w, 255);
        const int ya = MulDiv(k, h, 255), yb = MulDiv(k + 1, h, 255);
        band(k, 255);
        const Point fans[4][4] = {
            {{w2, h2}, {0, ya}, {0, yb}, {0, yb}},
            {{w2, h2}, {w, h - ya}, {w, h - yb}, {w, h - yb}},
            {{w2, h2}, {xa, 0}, {xb, 0}, {xb, 0}},
            {{w2, h2}, {w - xa, h}, {w - xb, h}, {w - xb, h}},
        };
        for (const auto& f : fans) c.Polygon(f);
      }
      break;
    case kGradientDiagonal:
      for (int k = 0; k <= 255; ++k) {
        const int dx = MulDiv(k, w2, 255), dy = MulDiv(k, h2, 255);
        band(k, 255);
        const Point quad[4] = {{dx, dy}, {0, h}, {w - dx, h - dy}, {w, 0}};
        c.Polygon(quad);
      }
      break;
    default:
      c.SetBrushColor(startColor);
      c.FillRect({0, 0, w, h});
      break;
  }
  canvas.BitBlt(0, 0, bmp);
}

}  // namespace slidesaver
