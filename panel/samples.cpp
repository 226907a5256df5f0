/*
 * Paints the two sample pictures pixel by pixel from formulas, with no image files. Colours are
 * blended as doubles through Mix and SmoothStep and packed by ToPixel only at the end. Positions
 * are fractions of the width and height, so any size draws the same scene. PlayEffectPreview runs
 * one transition at the fixed preview pacing.
 */
#include "panel/samples.h"

#include <algorithm>
#include <cmath>

namespace slidesaver {

namespace {

// Channels on the 0..255 scale, kept as doubles until ToPixel rounds them.
struct Colour {
  double r, g, b;
};

// Linear blend with t clamped to 0..1; Mix({0,0,0},{200,100,50},0.5) gives {100,50,25}.
Colour Mix(const Colour& a, const Colour& b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Rounds and clamps each channel to 0..255, then packs red into bits 16..23, green into 8..15 and
// blue into 0..7 under an alpha of 0xff.
raster::Pixel ToPixel(const Colour& c) {
  const auto byte = [](double v) { return static_cast<raster::Pixel>(std::clamp(std::lround(v), 0L, 255L)); };
  return 0xff000000u | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// Hermite ease from 0 at edge0 to 1 at edge1; edge0 may exceed edge1 to invert it, as the sun's
// disc does. With edges 0.38 and 0.62, x = 0.5 gives t = 0.5 and a result of 0.5.
double SmoothStep(double edge0, double edge1, double x) {
  const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// A cloud is a few soft puffs; where their sum passes a threshold it is
// solid, with a short soft edge, and its underside is shaded grey.
struct Puff {
  double x, y, rx, ry;
};

}  // namespace

raster::Bitmap CloudsPicture(int width, int height) {
  raster::Bitmap bitmap(width, height);
  // Puffs in fractions of the picture, so any size draws the same scene.
  static constexpr Puff kPuffs[] = {
      {0.16, 0.36, 0.11, 0.09}, {0.27, 0.26, 0.12, 0.13}, {0.40, 0.21, 0.12, 0.14}, {0.51, 0.31, 0.11, 0.10},
      {0.34, 0.38, 0.22, 0.08}, {0.66, 0.62, 0.09, 0.09}, {0.76, 0.54, 0.11, 0.12}, {0.87, 0.61, 0.09, 0.09},
      {0.77, 0.68, 0.17, 0.06}, {0.13, 0.84, 0.07, 0.06}, {0.21, 0.80, 0.07, 0.07}, {0.28, 0.85, 0.07, 0.05},
  };

  const Colour zenith{28, 92, 190}, horizon{150, 200, 245};
  for (int y = 0; y < height; ++y) {
    // Pixel centres as fractions; fy is 0 at the top, so the sky blends from zenith at the top to
    // horizon at the bottom.
    const double fy = (y + 0.5) / height;
    for (int x = 0; x < width; ++x) {
      const double fx = (x + 0.5) / width;
      Colour c = Mix(zenith, horizon, fy);
      double density = 0, weightedBottom = 0;
      for (const Puff& p : kPuffs) {
        // Each puff adds a Gaussian of its scaled distance: 1 at its centre and about 0.33 one
        // radius away.
        const double dx = (fx - p.x) / p.rx, dy = (fy - p.y) / p.ry;
        const double d = std::exp(-(dx * dx + dy * dy) * 1.1);
        density += d;
        // dy is positive below a puff's centre, so the density-weighted mean of dy, kept only when
        // positive, shades the underside toward grey.
        weightedBottom += d * std::clamp(dy, -1.0, 1.0);
      }
      // A density under 0.38 is clear sky and one over 0.62 is solid cloud.
      const double cover = SmoothStep(0.38, 0.62, density);
      if (cover > 0) {
        const double shade = density > 0 ? std::max(0.0, weightedBottom / density) : 0;
        const Colour cloud = Mix(Colour{255, 255, 255}, Colour{188, 198, 215}, shade * 0.9);
        c = Mix(c, cloud, cover);
      }
      bitmap.Set(x, y, ToPixel(c));
    }
  }
  return bitmap;
}

raster::Bitmap SunsetPicture(int width, int height) {
  raster::Bitmap bitmap(width, height);
  // The horizon sits at 58% of the height, and the sun is centred 8% of the height above it with a
  // radius of 15%; at height 95 that gives 55.1, 47.5 and 14.25.
  const double horizonY = height * 0.58;
  const double sunX = width * 0.5, sunY = horizonY - height * 0.08, sunR = height * 0.15;
  const Colour top{70, 42, 110}, middle{226, 96, 60}, low{255, 170, 70};
  const Colour sun{255, 236, 150};
  const auto sky = [&](double x, double y) {
    const double t = y / horizonY;
    // Two gradients split at 55% of the sky's height, then an orange glow fading over about 2.6
    // sun radii, then the disc with a 1.6-pixel soft edge.
    Colour c = t < 0.55 ? Mix(top, middle, t / 0.55) : Mix(middle, low, (t - 0.55) / 0.45);
    const double d = std::hypot(x - sunX, y - sunY);
    c = Mix(c, Colour{255, 200, 110}, 0.55 * std::exp(-std::pow(d / (sunR * 2.6), 2)));
    return Mix(c, sun, SmoothStep(sunR + 0.8, sunR - 0.8, d));
  };
  for (int y = 0; y < height; ++y) {
    const double cy = y + 0.5;
    for (int x = 0; x < width; ++x) {
      const double cx = x + 0.5;
      Colour c;
      if (cy < horizonY) {
        c = sky(cx, cy);
      } else {
        // Water: the sky mirrored and darkened, broken into ripples, with
        // the sun's glitter path narrowing toward the horizon.
        const double depth = (cy - horizonY) / (height - horizonY);
        const double ripple = std::sin(cy * 1.7 + std::sin(cx * 0.21) * 2.2);
        // The reflection samples the sky 1.4 times as far above the horizon as the pixel lies
        // below it, clamped to the top row.
        const double mirrorY = std::max(0.0, horizonY - (cy - horizonY) * 1.4);
        // Darkening grows from 0.35 at the horizon to 0.8 at the bottom.
        c = Mix(sky(cx, mirrorY), Colour{30, 24, 60}, 0.35 + 0.45 * depth);
        // The glitter's half width grows from half a sun radius at the horizon to two radii at the
        // bottom.
        const double halfWidth = sunR * (0.5 + 1.5 * depth);
        const double path = std::exp(-std::pow((cx - sunX) / halfWidth, 2));
        c = Mix(c, Colour{255, 200, 110}, path * SmoothStep(0.1, 0.8, ripple) * (0.9 - 0.4 * depth));
        // Ripple troughs, where ripple is -1, darken by up to 0.12.
        c = Mix(c, Colour{20, 16, 44}, 0.12 * (1 - ripple) * 0.5);
      }
      bitmap.Set(x, y, ToPixel(c));
    }
  }
  return bitmap;
}

// Every effect gets the same pacing: kPreviewSteps steps with kPreviewDelay between frames.
void PlayEffectPreview(TransitionRun& run, raster::Canvas& image, const raster::Bitmap& next, int effect) {
  PlayTransition(run, image, next, effect, Pacing::Delay(kPreviewDelay), kPreviewSteps);
}

}  // namespace slidesaver
