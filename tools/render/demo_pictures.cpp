/*
 * Paints four landscapes in code (a lake at sunset, a summer meadow, moonlit peaks and a misty
 * forest) and makes thumbnails of finished bitmaps. Each scene fills a floating-point Image in
 * layers, back to front, so nearer shapes overwrite farther ones. A layer can also read what is
 * already painted: the lake reflection samples the sky, and the forest mist reads a depth buffer.
 * Every random choice comes from hashing integer lattice points with fixed seeds, so a given size
 * always yields the same picture. ToBitmap then rounds and clamps each channel into opaque packed
 * pixels and can add grain.
 */
#include "tools/render/demo_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace tools {

namespace {

// Channels are on a 0..255 scale but held as floats, so they may leave that range while layers are
// added; only ToBitmap clamps them.
struct Rgb {
  float r = 0, g = 0, b = 0;
};
Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb operator*(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }
// At t = 0 gives a, at t = 1 gives b; t outside 0..1 extrapolates. For example, mixing 0 and 200
// at 0.25 gives 50.
Rgb Mix(Rgb a, Rgb b, float t) { return a * (1 - t) + b * t; }

float Clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }
float SmoothStep(float edge0, float edge1, float x) {
  // Needs edge0 != edge1. Below edge0 the result is 0 and above edge1 it is 1; t = 0.25 maps to
  // 0.15625, and t = 0.5 maps to 0.5.
  const float t = Clamp01((x - edge0) / (edge1 - edge0));
  return t * t * (3 - 2 * t);
}
// Uses floor rather than truncation, so the result lies in [0, 1) for negative x too: -0.25 gives
// 0.75.
float Fraction(float x) { return x - std::floor(x); }

// Hash of a lattice point, so every machine paints the same picture.
std::uint32_t Hash(int x, int y, std::uint32_t seed) {
  // Scatters x, y and seed by multiplication, then runs shift-xor-multiply rounds so that
  // neighbouring lattice points get unrelated bits.
  std::uint32_t h = static_cast<std::uint32_t>(x) * 0x27d4eb2du ^
                    static_cast<std::uint32_t>(y) * 0x165667b1u ^ seed * 0x9e3779b9u;
  h ^= h >> 15;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return h;
}
// A uniform value in 0..1 for a lattice point.
float Lattice(int x, int y, std::uint32_t seed) {
  // Keeps the top 24 bits and divides by 2^24. This fits a float exactly, so the result is in [0,
  // 1) and never rounds up to 1.
  return static_cast<float>(Hash(x, y, seed) >> 8) / 16777216.0f;
}
// The i-th of a fixed sequence of values in 0..1 (where to put a tree, how tall).
float Dice(int i, std::uint32_t seed) { return Lattice(i, -7919, seed); }

// Value noise in 0..1: lattice values blended with a smooth step.
float Noise(float x, float y, std::uint32_t seed) {
  // Flooring picks the cell to the left for negative coordinates, where a plain cast would pick
  // the cell to the right.
  const float fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  float tx = x - fx, ty = y - fy;
  // Eases the weights so the slope is zero at lattice points, which hides the grid.
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  const float a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
  const float c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
  // Bilinear blend of the four corners written out: gives a at (0,0), d at (1,1) and the average
  // of b and c at the centre when they equal a and d.
  return a + (b - a) * tx + (c - a) * ty + (a - b - c + d) * tx * ty;
}

// Fractal noise in 0..1: octaves of halving weight and doubling frequency,
// each turned a little so that the lattice lines never line up.
float Fractal(float x, float y, int octaves, std::uint32_t seed) {
  // Dividing by the summed weights keeps the result in 0..1 whatever the octave count; three
  // octaves weigh 1, 0.5 and 0.25, for a total of 1.75.
  float sum = 0, weight = 1, total = 0;
  for (int i = 0; i < octaves; ++i) {
    // Each octave uses its own seed, seed + i, so the octaves do not repeat one another.
    sum += weight * Noise(x, y, seed + static_cast<std::uint32_t>(i));
    total += weight;
    weight *= 0.5f;
    // This matrix rotates by about 37 degrees and scales by 2, since the length of (1.6, 1.2) is
    // 2. Each octave is therefore twice as fine and turned from the last.
    const float nx = x * 1.6f - y * 1.2f, ny = x * 1.2f + y * 1.6f;
    x = nx;
    y = ny;
  }
  return sum / total;
}

// Sharp crests for mountain ridges: folded noise, sharpened, in 0..1.
float Ridged(float x, int octaves, std::uint32_t seed) {
  float sum = 0, weight = 1, total = 0;
  for (int i = 0; i < octaves; ++i) {
    // Folds the noise about 0.5: 2n-1 lies in -1..1, and 1 - |.| peaks at 1 where the noise
    // crosses 0.5, forming a sharp crest. Each octave reads its own row of the noise, 7.3 apart.
    const float n = 1 - std::fabs(2 * Noise(x, 0.5f + static_cast<float>(i) * 7.3f, seed) - 1);
    // Squaring narrows the crests and deepens the valleys between them.
    sum += weight * n * n;
    total += weight;
    weight *= 0.5f;
    // Uses a factor a little off 2, so successive octaves' lattice points do not coincide.
    x *= 2.03f;
  }
  return sum / total;
}

// A floating-point picture, turned into pixels once at the end.
class Image {
 public:
  // The pixel count is computed in size_t, so a large width times height is not multiplied as int.
  Image(int width, int height) : w_(width), h_(height), px_(static_cast<std::size_t>(width) * height) {}

  int Width() const { return w_; }
  int Height() const { return h_; }
  // Row-major order with no bounds check, so callers must clamp x and y first, as Conifer and the
  // scenes do.
  Rgb& At(int x, int y) { return px_[static_cast<std::size_t>(y) * w_ + x]; }
  const Rgb& At(int x, int y) const { return px_[static_cast<std::size_t>(y) * w_ + x]; }

  // Bilinear sample, the point clamped into the picture.
  Rgb Sample(float x, float y) const {
    // Clamping before truncation gives the edge pixels for out-of-range points. For x = 3.25: x0 =
    // 3, x1 = 4, tx = 0.25. At the last column, x1 repeats x0.
    x = std::clamp(x, 0.0f, static_cast<float>(w_ - 1));
    y = std::clamp(y, 0.0f, static_cast<float>(h_ - 1));
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const int x1 = std::min(x0 + 1, w_ - 1), y1 = std::min(y0 + 1, h_ - 1);
    const float tx = x - static_cast<float>(x0), ty = y - static_cast<float>(y0);
    return Mix(Mix(At(x0, y0), At(x1, y0), tx), Mix(At(x0, y1), At(x1, y1), tx), ty);
  }

  // Film grain of +-grain levels; 0 keeps flat colours flat.
  raster::Bitmap ToBitmap(float grain, std::uint32_t seed) const {
    raster::Bitmap bmp(w_, h_);
    // Rounds to the nearest level after clamping, so negative or over-bright floats become 0 or
    // 255.
    const auto level = [](float v) {
      return static_cast<raster::Pixel>(std::lround(std::clamp(v, 0.0f, 255.0f)));
    };
    for (int y = 0; y < h_; ++y) {
      raster::Pixel* row = bmp.Row(y);
      for (int x = 0; x < w_; ++x) {
        // One lattice value per pixel is added to all three channels, so grain shifts brightness
        // without tinting. The lattice value lies in [0,1), so the offset lies in [-grain, grain).
        const float n = grain == 0 ? 0 : (Lattice(x, y, seed) - 0.5f) * 2 * grain;
        const Rgb& c = At(x, y);
        // Alpha 0xff in the top byte, then red, green and blue from high to low.
        row[x] = 0xff000000u | level(c.r + n) << 16 | level(c.g + n) << 8 | level(c.b + n);
      }
    }
    return bmp;
  }

 private:
  int w_, h_;
  // One Rgb per pixel, row-major, w_ * h_ long.
  std::vector<Rgb> px_;
};

// Colour at t in 0..1 of a gradient through evenly spaced stops.
template <std::size_t N>
Rgb Gradient(const Rgb (&stops)[N], float t) {
  // There are N - 1 segments and N must be at least 2. With five stops and t = 0.6: at = 2.4, i =
  // 2, and stops 2 and 3 are mixed at 0.4. The min with N - 2 makes t = 1 use the last segment at
  // weight 1, not an index past the end.
  const float at = Clamp01(t) * static_cast<float>(N - 1);
  const std::size_t i = std::min(static_cast<std::size_t>(at), N - 2);
  return Mix(stops[i], stops[i + 1], at - static_cast<float>(i));
}

// Paints a conifer silhouette with its tip at (x, top) and its foot on row
// base: tiers of branches that widen downwards, with ragged ends.
template <typename Paint>
void Conifer(Image& img, float x, float top, float base, float halfWidth, std::uint32_t seed, Paint&& paint) {
  const float height = base - top;
  // Trees shorter than two rows are skipped.
  if (height < 2) return;
  const int y0 = std::max(0, static_cast<int>(top)), y1 = std::min(img.Height() - 1, static_cast<int>(base));
  // Uses one tier per 14 rows, but never fewer than three tiers.
  const float tiers = std::max(3.0f, height / 14.0f);
  for (int y = y0; y <= y1; ++y) {
    const float d = (static_cast<float>(y) - top) / height;
    // Sawtooth running 0..1 down each tier, offset per trunk column by Dice, so neighbouring
    // trees' tiers do not line up.
    const float tier = Fraction(d * tiers + Dice(static_cast<int>(x), seed));
    const float ragged = 0.85f + 0.3f * Noise(static_cast<float>(y) * 0.35f, x, seed);
    // Width grows linearly from the tip (d = 0). Within a tier it rises from 55% to full. Noise
    // roughens it by ±15%, and the 0.8 floor keeps at least the centre pixel near the tip.
    const float hw = std::max(0.8f, halfWidth * d * (0.55f + 0.45f * tier) * ragged);
    // Ceil on the left and truncation on the right keep the painted pixels within hw of x; both
    // ends are clipped to the image. The paint callback decides what a pixel becomes.
    const int xa = std::max(0, static_cast<int>(std::ceil(x - hw)));
    const int xb = std::min(img.Width() - 1, static_cast<int>(x + hw));
    for (int px = xa; px <= xb; ++px) paint(px, y);
  }
}

// Soft edge: how much of the pixel on row y lies below a line at height edge.
float Below(int y, float edge) { return Clamp01(static_cast<float>(y) + 0.5f - edge); }

}  // namespace

// Painted in order: sky, clouds and ridges above the horizon, then trees on the horizon, then the
// lake, which mirrors those rows, and finally the bank and reeds over the lake.
raster::Bitmap LakeAtSunset(int w, int h) {
  Image img(w, h);
  const float W = static_cast<float>(w), H = static_cast<float>(h);
  // Rounded to a whole row so that the mirror row 2*horizon - fy - 1 maps the first water row onto
  // the last sky row. With horizon 360, row 360 mirrors row 359.
  const float horizon = std::round(0.60f * H);
  const float sunX = 0.64f * W, sunY = horizon - 0.085f * H, sunR = 0.042f * H;
  const Rgb sky[] = {{22, 28, 78}, {70, 52, 118}, {168, 84, 118}, {236, 128, 92}, {255, 198, 124}};
  const Rgb sunlight{255, 188, 128}, haze{236, 150, 112};

  // Per-column outline heights, computed once and read by the sky pass and the bank pass.
  std::vector<float> farRidge(w), nearRidge(w), shore(w);
  for (int x = 0; x < w; ++x) {
    const float u = static_cast<float>(x) / W;
    // Ridged lies in 0..1, so the far ridge stands between 0.03H and 0.16H above the horizon.
    farRidge[x] = horizon - H * (0.03f + 0.13f * Ridged(u * 2.2f + 0.4f, 6, 11));
    nearRidge[x] =
        horizon - H * (0.008f + 0.07f * Fractal(u * 3.5f, 0.3f, 5, 12) * (1 - SmoothStep(0.2f, 0.5f, u)));
    // A dark bank in the bottom left corner, for the reeds to stand on.
    shore[x] = H - H * (0.03f + 0.11f * Fractal(u * 3, 0.7f, 5, 31)) * (1 - SmoothStep(0.12f, 0.38f, u));
  }

  // Only rows above the horizon are painted here; the lake pass fills the rest.
  for (int y = 0; y < static_cast<int>(horizon); ++y) {
    const float fy = static_cast<float>(y), t = fy / horizon;
    for (int x = 0; x < w; ++x) {
      const float fx = static_cast<float>(x);
      const float d = std::hypot(fx - sunX, fy - sunY);
      // The gradient runs from the top row (t = 0) to the horizon (t near 1). Two glows fall off
      // exponentially, one wide and one tight, around the sun.
      Rgb c = Gradient(sky, t) +
              sunlight * (0.5f * std::exp(-d / (0.22f * H)) + 0.35f * std::exp(-d / (0.05f * H)));
      // Sun disc with a three-pixel soft rim: it is solid where d < sunR - 1.5 and untouched
      // beyond sunR + 1.5.
      c = Mix(c, {255, 246, 220}, 1 - SmoothStep(sunR - 1.5f, sunR + 1.5f, d));
      // Long streaks of cloud, lit from below and brightest near the sun.
      const float n = Fractal(fx / W * 2.2f, fy / H * 8, 6, 3);
      // Clouds form only where n exceeds 0.44. They fade in over the top 12% of the sky and out
      // between 72% and 95% of the way to the horizon.
      const float cover =
          SmoothStep(0.44f, 0.7f, n) * SmoothStep(0.0f, 0.12f, t) * (1 - SmoothStep(0.72f, 0.95f, t));
      const float lit = Clamp01(1 - d / (0.55f * W));
      Rgb cloud = Mix(Mix({58, 38, 88}, {196, 92, 104}, t), {255, 172, 118}, lit * 0.85f);
      // Thin cloud (n below 0.62) gets extra sunlight, so cloud edges glow; lit drops to 0 at
      // 0.55W from the sun.
      cloud = cloud + sunlight * ((1 - SmoothStep(0.5f, 0.62f, n)) * lit * 0.5f);
      c = Mix(c, cloud, cover * 0.92f);
      // Hazy far ridge, darker near ridge.
      const float texture = 0.92f + 0.16f * Fractal(fx / W * 40, fy / H * 25, 3, 13);
      const Rgb far =
          Mix(Mix({106, 66, 120}, haze, 0.42f), haze, 0.55f * SmoothStep(farRidge[x], horizon, fy));
      // Below blends the edge row by its covered part. With an edge at 10.3, row 9 gives 0, row 10
      // gives 0.2 and row 11 gives 1.
      c = Mix(c, far * texture, Below(y, farRidge[x]));
      const Rgb near = Mix({50, 34, 70}, {96, 58, 92}, SmoothStep(nearRidge[x], horizon, fy));
      c = Mix(c, near * texture, Below(y, nearRidge[x]));
      img.At(x, y) = c;
    }
  }
  // Tree lines on both banks and a thin strip of shore between them.
  const Rgb treeColour{20, 17, 34};
  for (int x = 0; x < w; ++x) {
    // A solid dark band 0.006H thick sits right above the horizon, under the separate conifers.
    for (int y = static_cast<int>(horizon - 0.006f * H); y < static_cast<int>(horizon); ++y) {
      img.At(x, y) = treeColour;
    }
  }
  // 320 trees from fixed Dice sequences, so the tree line is the same at each size.
  for (int i = 0; i < 320; ++i) {
    const float u = Dice(i, 14);
    // Maps u below 0.5 onto 0..0.33 of the width and the rest onto 0.78..1.0, leaving the middle
    // bank bare.
    const float bank = u < 0.5f ? u * 0.66f : 0.78f + (u - 0.5f) * 0.44f;
    // Trees grow taller towards the picture edges: bank 0.1 scales by 0.9, bank 0.2 by 0.8, and
    // bank 0.9 by 0.9.
    const float th = H * (0.015f + 0.045f * Dice(i, 15) * (bank < 0.5f ? 1 - bank : bank));
    Conifer(img, bank * W, horizon - th, horizon, th * 0.24f, 16,
            [&](int x, int y) { img.At(x, y) = treeColour; });
  }

  // The lake mirrors everything above the horizon, rippled, darker and bluer
  // towards the viewer.
  for (int y = static_cast<int>(horizon); y < h; ++y) {
    // d runs from 0 at the horizon to 1 at the bottom. Dividing the noise scales by swell (0.25 up
    // to 1.25) makes waves larger towards the viewer.
    const float fy = static_cast<float>(y), d = (fy - horizon) / (H - horizon);
    const float swell = 0.25f + d;
    for (int x = 0; x < w; ++x) {
      const float fx = static_cast<float>(x);
      const float wave = Fractal(fx / W * 3, (fy - horizon) / H * 45 / swell, 3, 21) - 0.5f;
      // Sideways ripple displacement grows from ±1 px at the horizon to ±8 px at the bottom.
      const float sx = fx + (Noise(fx / W * 6, fy / H * 70 / swell, 22) - 0.5f) * (2 + 14 * d);
      // Mirror row plus a vertical wobble of up to ±(2 + 18d) rows. The min below keeps it on sky
      // rows, and Sample clamps rows under 0.
      const float sy = 2 * horizon - fy - 1 + wave * (4 + 36 * d);
      Rgb c = img.Sample(sx, std::min(sy, horizon - 1));
      // Darkens the reflection by up to 40% and blends towards deep blue by 12% to 50%, both
      // growing with d.
      c = Mix(c * (0.8f - 0.2f * d), {16, 24, 56}, 0.12f + 0.38f * d);
      // Bands of calm and rippled water, and ripples catching the sky.
      const float band = Noise(fx / W * 1.5f, fy / H * 36 / swell, 24);
      const float ripple = Noise(fx / W * 40 / swell, fy / H * 260 / swell, 25);
      c = c * (0.88f + 0.2f * band + 0.18f * (ripple - 0.5f) * (0.3f + d));
      // The glitter path under the sun.
      const float gx = (fx - sunX) / (W * (0.012f + 0.08f * d));
      // Only fine noise peaks above 0.58 sparkle, which breaks the path into glints.
      const float sparkle = SmoothStep(0.58f, 0.82f, Noise(fx / W * 220 / swell, fy * 0.9f, 23));
      c = c + sunlight * (std::exp(-gx * gx) * sparkle * (0.9f - 0.4f * d));
      img.At(x, y) = c;
    }
  }
  // The bank and its reeds, dark against the water.
  const Rgb bankColour{14, 12, 24};
  for (int x = 0; x < w; ++x) {
    // Starts at the shore line's row and blends that partial row softly, then fills solid bank
    // below it.
    for (int y = std::max(0, static_cast<int>(shore[x])); y < h; ++y) {
      img.At(x, y) = Mix(img.At(x, y), bankColour, Below(y, shore[x]));
    }
  }
  for (int i = 0; i < 70; ++i) {
    // Reeds stand in the left 30% of the width, where the shore bank rises.
    const float x0 = Dice(i, 32) * 0.3f * W;
    // Each foot sits 4 rows inside the bank.
    const float base = shore[static_cast<std::size_t>(x0)] + 4;
    // Dice - 0.35 spans -0.35..0.65, so most reeds lean right.
    const float tall = H * (0.05f + 0.17f * Dice(i, 33)), lean = (Dice(i, 34) - 0.35f) * 0.25f * tall;
    const float width = 1.5f + 2.5f * Dice(i, 35);
    for (int y = std::max(0, static_cast<int>(base - tall)); y < std::min(h, static_cast<int>(base)); ++y) {
      const float up = (base - static_cast<float>(y)) / tall;  // 0 at the foot, 1 at the tip
      // The lean grows with up², so stalks stay upright at the foot and bend near the tip; width
      // narrows to 30% at the tip.
      const float cx = x0 + lean * up * up, half = width * (1 - 0.7f * up) / 2;
      for (int x = std::max(0, static_cast<int>(cx - half));
           x <= std::min(w - 1, static_cast<int>(cx + half)); ++x) {
        img.At(x, y) = bankColour;
      }
    }
  }
  // Grain of ±2.5 levels with seed 1.
  return img.ToBitmap(2.5f, 1);
}

// Builds each pixel in one pass: sky, clouds and mountains above the horizon, then the three hills
// far to near over them. Trees and flowers are painted on top afterwards.
raster::Bitmap SummerMeadow(int w, int h) {
  Image img(w, h);
  const float W = static_cast<float>(w), H = static_cast<float>(h);
  const float horizon = 0.5f * H;
  const Rgb skyTop{52, 112, 208}, skyLow{182, 216, 242};

  // Hill tops lie near the horizon (far), 0.10H below it (middle) and 0.31H below it (near), each
  // waved by sines and noise.
  std::vector<float> mountains(w), far(w), middle(w), near(w);
  for (int x = 0; x < w; ++x) {
    const float u = static_cast<float>(x) / W;
    mountains[x] = horizon - H * (0.03f + 0.10f * Ridged(u * 2.6f + 1.3f, 6, 43));
    far[x] =
        horizon - 0.01f * H + 0.03f * H * std::sin(u * 5.0f + 1.0f) - 0.03f * H * Fractal(u * 3, 0.2f, 4, 44);
    middle[x] =
        horizon + 0.10f * H + 0.05f * H * std::sin(u * 3.4f + 2.2f) - 0.03f * H * Fractal(u * 3, 0.4f, 4, 45);
    near[x] = horizon + 0.31f * H + 0.06f * H * std::sin(u * 2.1f + 4.0f) +
              0.03f * H * std::sin(u * 6.5f + 1.0f) - 0.04f * H * Fractal(u * 2, 0.6f, 4, 46);
  }
  // Each hill: its colour, lighter on the crest, mottled with patches.
  struct Hill {
    // Points at one of the per-column height vectors above; hills[] only refers to them.
    const std::vector<float>* top;
    Rgb colour;
    float patches;
    std::uint32_t seed;
  };
  const Hill hills[] = {
      {&far, {112, 160, 112}, 6, 47}, {&middle, {92, 158, 54}, 9, 48}, {&near, {62, 130, 36}, 12, 49}};

  for (int y = 0; y < h; ++y) {
    const float fy = static_cast<float>(y);
    for (int x = 0; x < w; ++x) {
      const float fx = static_cast<float>(x);
      // The exponent 0.8 makes the blue lighten faster near the top. Rows at or below the horizon
      // clamp to skyLow.
      Rgb c = Mix(skyTop, skyLow, std::pow(Clamp01(fy / horizon), 0.8f));
      if (fy < horizon) {
        // Cumulus: lit where the cloud thins towards the sun (top left).
        const float u = fx / W * 3, v = fy / H * 5;
        // Samples the same cloud noise offset towards the top left. Where density falls towards
        // the sun (n > towardSun), light rises above 0.68.
        const float n = Fractal(u, v, 6, 41), towardSun = Fractal(u - 0.03f, v - 0.045f, 6, 41);
        // The threshold rises with depth (-0.16*fy/horizon), so clouds thin out towards the
        // horizon.
        const float cover = SmoothStep(0.5f, 0.64f, n + 0.06f - 0.16f * fy / horizon);
        const float light = Clamp01(0.68f + (n - towardSun) * 7);
        c = Mix(c, Mix({148, 160, 186}, {255, 255, 252}, light), cover);
        const Rgb blue = Mix({118, 148, 196}, skyLow, 0.3f + 0.4f * SmoothStep(mountains[x], horizon, fy));
        c = Mix(c, blue, Below(y, mountains[x]));
      }
      // Far, middle and near in that order, so a nearer hill overwrites a farther one on the same
      // pixel.
      for (const Hill& hill : hills) {
        const float top = (*hill.top)[x];
        // The + 1 lets the row that the top passes through be blended by Below rather than
        // skipped.
        if (fy + 1 < top) continue;
        Rgb g = hill.colour;
        // A rapeseed field on the middle hill, its edge running down to the left.
        const float fieldEdge = 0.6f * W - 1.6f * (fy - top) + 0.01f * W * std::sin(fy * 0.15f);
        // The hill is identified by address within hills[], so only the middle hill carries the
        // field.
        if (&hill == &hills[1] && fx > fieldEdge) {
          g = Rgb{232, 200, 50} * (0.93f + 0.07f * std::sin(fx * 0.05f + (fy - top) * 0.4f));  // rows
        }
        // A 10% brightening on the crest falls to 12% darkening over 0.12H below it.
        const float crest = 1.1f - 0.22f * SmoothStep(0, 0.12f * H, fy - top);
        const float mottle =
            0.86f + 0.28f * Fractal(fx / W * hill.patches, fy / H * hill.patches, 4, hill.seed);
        g = g * (crest * mottle);
        // The noise is stretched 14 times more vertically than horizontally, so it forms upright
        // streaks on the near hill.
        if (&hill == &hills[2]) g = g * (0.82f + 0.36f * Noise(fx * 0.7f, fy * 0.05f, 50));  // grass blades
        c = Mix(c, g, Below(y, top));
      }
      img.At(x, y) = c;
    }
  }
  // Round trees on the far and middle hills, lit from the top left.
  for (int i = 0; i < 11; ++i) {
    // i % 3 == 0 puts trees 0, 3, 6 and 9 on the far hill and the other seven on the middle hill.
    const bool onMiddle = i % 3 != 0;
    const std::vector<float>& top = onMiddle ? middle : far;
    const float r = H * (onMiddle ? 0.035f + 0.025f * Dice(i, 52) : 0.018f + 0.012f * Dice(i, 52));
    const float cx = (0.04f + 0.92f * Dice(i, 51)) * W;
    // The ground sits slightly below the hill top, and the crown centre sits 1.35r above it.
    const float ground = top[static_cast<std::size_t>(cx)] + r * 0.15f, cy = ground - r * 1.35f;
    // Trunk half-width is at least 1.5 px, so small trees still show one.
    const float trunk = std::max(1.5f, r * 0.12f);
    for (int y = std::max(0, static_cast<int>(cy - 1.3f * r)); y < std::min(h, static_cast<int>(ground));
         ++y) {
      for (int x = std::max(0, static_cast<int>(cx - 1.3f * r));
           x < std::min(w, static_cast<int>(cx + 1.3f * r)); ++x) {
        const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
        const float edge =
            0.82f + 0.3f * Fractal(static_cast<float>(x) / r * 1.8f, static_cast<float>(y) / r * 1.8f, 3,
                                   53 + static_cast<std::uint32_t>(i));
        // dy is scaled by 1.1 to squash the crown slightly. The noisy threshold (0.82 to 1.12)
        // roughens its outline.
        if (std::hypot(dx, dy * 1.1f) / r < edge) {
          // dx + dy is negative towards the top left, so that side is lighter.
          const float light = Clamp01(0.6f - (dx + dy) / (2.4f * r));
          const float leaves =
              0.8f + 0.4f * Noise(static_cast<float>(x) * 0.3f, static_cast<float>(y) * 0.3f, 54);
          img.At(x, y) = Mix({24, 66, 24}, {104, 156, 56}, light) * leaves;
        } else if (std::fabs(dx) < trunk && dy > 0) {
          img.At(x, y) = {74, 54, 34};
        }
      }
    }
  }
  // Flowers in the near meadow, more and bigger towards the viewer.
  const Rgb petals[] = {{250, 226, 70}, {250, 250, 246}, {214, 70, 120}, {150, 110, 220}};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // 0 on the near hill's top and 1 at the bottom row. Rows above that hill are negative and
      // skipped.
      const float depth = (static_cast<float>(y) - near[x]) / (H - near[x]);
      if (depth < 0.05f) continue;
      // Cells grow from 3 to 4 to 6 pixels as depth passes 0.3 and 0.6, so flowers enlarge towards
      // the viewer.
      const int cell = depth > 0.6f ? 6 : depth > 0.3f ? 4 : 3;
      const int cx = x / cell, cy = y / cell;
      // A cell flowers when its lattice value is below 0.03*depth. At depth 0.5 that is 1.5% of
      // cells.
      if (Lattice(cx, cy, 55) > 0.03f * depth) continue;
      // A round dot inside its cell, darker at its lower edge.
      const int dx = 2 * (x % cell) - cell + 1, dy = 2 * (y % cell) - cell + 1;
      if (dx * dx + dy * dy > (cell - 1) * (cell - 1)) continue;
      // Hash % 4 picks one of the four petal colours per cell. Rows with dy > 1, the lower part of
      // the dot, are dimmed to 80%.
      img.At(x, y) = petals[Hash(cx, cy, 56) % 4] * (dy > 1 ? 0.8f : 1.0f);
    }
  }
  return img.ToBitmap(2.0f, 2);
}

// Builds four ridge outlines and splits each into mountains with slanted crest lines. It then
// paints banded sky, stars and the moon, and the ridges back to front with lit and shaded faces
// and snow on the farthest. Pines are added last, with no grain, so the flat bands stay flat.
raster::Bitmap MoonlitPeaks(int w, int h) {
  Image img(w, h);
  const float W = static_cast<float>(w), H = static_cast<float>(h);
  const float moonX = 0.76f * W, moonY = 0.2f * H, moonR = 0.055f * H;
  // The sky in bands; the moon's halo lifts the band by up to three.
  const int bands = 12;
  const Rgb skyTop{10, 14, 42}, skyLow{60, 68, 122};

  struct Layer {
    float base, amplitude, frequency;
    Rgb lit, shade;
  };
  // Layers go far to near. base and amplitude are fractions of the height; frequency counts ridges
  // across the width.
  const Layer layers[] = {
      {0.62f, 0.36f, 1.6f, {96, 104, 154}, {64, 70, 118}},
      {0.71f, 0.26f, 2.2f, {66, 72, 120}, {44, 48, 90}},
      {0.81f, 0.20f, 3.0f, {42, 48, 86}, {28, 32, 62}},
      {0.92f, 0.10f, 4.6f, {20, 24, 46}, {12, 15, 32}},
  };
  std::vector<std::vector<float>> ridges;
  for (std::size_t k = 0; k < std::size(layers); ++k) {
    std::vector<float> ridge(w);
    for (int x = 0; x < w; ++x) {
      // The k * 3.1 offset makes each layer read a different stretch of noise.
      const float u = static_cast<float>(x) / W * layers[k].frequency + static_cast<float>(k) * 3.1f;
      // Ridged lies in 0..1, so each ridge row lies between (base - amplitude)H and base*H.
      ridge[x] =
          H * (layers[k].base - layers[k].amplitude * Ridged(u, 4, 60 + static_cast<std::uint32_t>(k)));
    }
    ridges.push_back(std::move(ridge));
  }
  // Each mountain runs from valley to valley; its crest line leaves the peak
  // downwards at a slant of its own. Valleys are found on a smoothed ridge, so
  // small wiggles do not make mountains of their own.
  struct Facet {
    float peakX;
    float slant;
  };
  std::vector<std::vector<Facet>> facets;
  for (const std::vector<float>& ridge : ridges) {
    std::vector<float> smooth(w);
    // Box filter over 2*reach + 1 columns, at least 5. Clamped indices repeat the edge heights.
    const int reach = std::max(2, w / 28);
    for (int x = 0; x < w; ++x) {
      float sum = 0;
      for (int d = -reach; d <= reach; ++d) {
        sum += ridge[static_cast<std::size_t>(std::clamp(x + d, 0, w - 1))];
      }
      smooth[x] = sum / static_cast<float>(2 * reach + 1);
    }
    std::vector<int> valleys = {0};
    for (int x = 1; x + 1 < w; ++x) {
      // Screen y grows downwards, so a local maximum of smooth is a valley. Using > on the left
      // and >= on the right records only the first column of a flat bottom.
      if (smooth[x] > smooth[x - 1] && smooth[x] >= smooth[x + 1]) valleys.push_back(x);
    }
    // Closing sentinel w makes the spans [valleys[v], valleys[v+1]) cover every column.
    valleys.push_back(w);
    std::vector<Facet> facet(w);
    for (std::size_t v = 0; v + 1 < valleys.size(); ++v) {
      int peak = valleys[v];
      for (int x = valleys[v]; x < valleys[v + 1]; ++x) {
        // The peak is the smallest y, the highest point of the unsmoothed ridge within the span.
        if (ridge[x] < ridge[peak]) peak = x;
      }
      // The seed grows by one per layer, since facets.size() is the index of the layer being
      // built.
      const float dice = Dice(static_cast<int>(v), 75 + static_cast<std::uint32_t>(facets.size()));
      // The sign comes from the dice and the magnitude lies in 0.3..0.7. For dice 0.1: -(0.3 +
      // 0.32) = -0.62 px per row.
      const float slant = (dice < 0.5f ? -1.0f : 1.0f) * (0.3f + 0.8f * std::fabs(dice - 0.5f));
      for (int x = valleys[v]; x < valleys[v + 1]; ++x) facet[x] = {static_cast<float>(peak), slant};
    }
    facets.push_back(std::move(facet));
  }

  for (int y = 0; y < h; ++y) {
    const float fy = static_cast<float>(y);
    for (int x = 0; x < w; ++x) {
      const float fx = static_cast<float>(x);
      const float d = std::hypot(fx - moonX, fy - moonY);
      // The halo step is 3 within 1.6 moon radii, 2 within 2.3 and 1 within 3.3.
      const int halo = d < 1.6f * moonR ? 3 : d < 2.3f * moonR ? 2 : d < 3.3f * moonR ? 1 : 0;
      // Bands fill the top 75% of the height, then clamp at 11. The halo can raise this to 14,
      // where Mix extrapolates past skyLow. A row at 0.5H gives 8, or 10 with halo 2.
      const int band = std::min(bands - 1, static_cast<int>(fy / (0.75f * H) * bands)) + halo;
      Rgb c = Mix(skyTop, skyLow, static_cast<float>(band) / (bands - 1));
      const float star = Lattice(x, y, 57);
      // Stars appear only outside the halo: about 0.12% of pixels white and as many bluish.
      if (halo == 0 && star < 0.0012f) {
        c = {250, 250, 236};
      } else if (halo == 0 && star < 0.0024f) {
        c = {168, 178, 222};
      }
      // A crescent: the disc less a disc shifted towards the top left.
      if (d < moonR && std::hypot(fx - moonX + 0.42f * moonR, fy - moonY + 0.2f * moonR) > moonR * 0.92f) {
        c = {246, 238, 204};
      }
      for (std::size_t k = 0; k < std::size(layers); ++k) {
        const std::vector<float>& ridge = ridges[k];
        // Layers are ordered far to near, so the nearest ridge covering the pixel sets its colour.
        if (fy < ridge[x]) continue;
        // The face towards the moon (on the right of each peak's crest line) is lit.
        const Facet& facet = facets[k][x];
        // The crest line's x at this row is the peak column plus slant times rows below the peak,
        // wobbled by up to ±5 px of noise.
        const float crest = facet.peakX + (fy - ridge[static_cast<std::size_t>(facet.peakX)]) * facet.slant +
                            (Noise(fy * 0.09f, facet.peakX, 74) - 0.5f) * 10;
        const bool lit = fx > crest;
        c = lit ? layers[k].lit : layers[k].shade;
        const float snowLine = ridge[x] + H * 0.035f * (0.5f + Noise(fx / W * 24, 0.5f, 70));
        // Snow is drawn only on the farthest layer, where it rises above 0.42H, in a band 0.0175H
        // to 0.0525H below the ridge line.
        if (k == 0 && ridge[x] < 0.42f * H && fy < snowLine) {
          c = lit ? Rgb{226, 230, 248} : Rgb{150, 160, 204};
        }
      }
      img.At(x, y) = c;
    }
  }
  // Pines along the nearest ridge.
  const Layer& front = layers[std::size(layers) - 1];
  // Pines stand on the nearest ridge in its shade colour, with their feet 3 rows below the
  // outline.
  const std::vector<float>& frontRidge = ridges.back();
  for (int i = 0; i < 60; ++i) {
    const float x = Dice(i, 71) * W;
    const float foot = frontRidge[static_cast<std::size_t>(x)] + 3, tall = H * (0.03f + 0.05f * Dice(i, 72));
    Conifer(img, x, foot - tall, foot, tall * 0.25f, 73,
            [&](int px, int py) { img.At(px, py) = front.shade; });
  }
  return img.ToBitmap(0, 0);
}

// Paints the sky and sun glow, then six rows of pines with their ground, far to near, recording a
// per-pixel depth as it goes. A final pass lays mist and sun rays over everything, weakened where
// depth is high, and ferns cover the bottom.
raster::Bitmap MistyForest(int w, int h) {
  Image img(w, h);
  const float W = static_cast<float>(w), H = static_cast<float>(h);
  const float sunX = 0.72f * W, sunY = 0.15f * H;
  const Rgb fog{214, 214, 202}, light{255, 236, 190};
  // Row-major like the image. It stays 0 where only sky is painted.
  std::vector<float> depth(static_cast<std::size_t>(w) * h,
                           0);  // 0 for the sky, up to 1 for the nearest trees

  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const float d = std::hypot(static_cast<float>(x) - sunX, static_cast<float>(y) - sunY);
      img.At(x, y) = Mix({240, 228, 198}, {164, 178, 180}, SmoothStep(0, 0.7f * H, static_cast<float>(y))) +
                     light * (0.45f * std::exp(-d / (0.2f * H)));
    }
  }
  // Rows of pines from far to near, each row darker and less veiled.
  const int rows = 6;
  for (int k = 0; k < rows; ++k) {
    // f is 0 for the farthest row and 1 for the nearest.
    const float f = static_cast<float>(k) / (rows - 1);
    const std::uint32_t seed = 90 + static_cast<std::uint32_t>(k) * 10;
    // The far row is only 20% of the way from fog to dark green; the nearest is all dark green.
    const Rgb colour = Mix(fog * 0.93f, {18, 36, 28}, 0.2f + 0.8f * std::pow(f, 1.2f));
    const Rgb ground = Mix(fog * 0.9f, {40, 38, 24}, 0.2f + 0.8f * f);
    std::vector<float> groundLine(w);
    for (int x = 0; x < w; ++x) {
      // Ground lines step down 0.075H per row, from 0.56H for the far row to 0.935H for the
      // nearest.
      groundLine[x] = H * (0.56f + 0.075f * static_cast<float>(k)) -
                      0.02f * H * Fractal(static_cast<float>(x) / W * 3, static_cast<float>(k), 3, seed);
    }
    // Every pine and ground pixel gets a little texture and records its row's depth, 0.15 far to
    // 1.0 near, for the mist pass.
    const auto paint = [&](int x, int y, Rgb c) {
      img.At(x, y) =
          c * (0.9f + 0.2f * Noise(static_cast<float>(x) * 0.4f, static_cast<float>(y) * 0.4f, seed + 1));
      depth[static_cast<std::size_t>(y) * w + x] = 0.15f + 0.85f * f;
    };
    for (int x = 0; x < w; ++x) {
      // Ground fills from its line to the bottom, so each nearer row's ground covers the previous
      // ones below its own line.
      for (int y = static_cast<int>(groundLine[x]); y < h; ++y) paint(x, y, ground);
    }
    // Fourteen trees in the far row down to nine in the nearest.
    const int trees = 14 - k;
    for (int i = 0; i < trees; ++i) {
      // One slot per tree across -0.05W..1.05W, jittered within the slot, so some trees stand
      // partly off the edge.
      const float x =
          (-0.05f + 1.1f * (static_cast<float>(i) + Dice(i, seed + 2)) / static_cast<float>(trees)) * W;
      // x is clamped for the lookup, so trees off the picture still read a ground height.
      const float foot = groundLine[static_cast<std::size_t>(std::clamp(x, 0.0f, W - 1))] + 2;
      const float tall = H * (0.3f + 0.22f * Dice(i, seed + 3)) * (0.55f + 0.45f * f);
      const float trunk = 0.004f * W * (1 + 2 * f);
      // The trunk spans the lower 40% of the tree.
      for (int y = std::max(0, static_cast<int>(foot - tall * 0.4f)); y < std::min(h, static_cast<int>(foot));
           ++y) {
        for (int px = std::max(0, static_cast<int>(x - trunk));
             px <= std::min(w - 1, static_cast<int>(x + trunk)); ++px) {
          paint(px, y, colour * 0.8f);
        }
      }
      const float spread = tall * (0.13f + 0.08f * Dice(i, seed + 5));
      // The crown's foot stops 8% to 16% of the height above the ground, leaving trunk visible
      // below.
      Conifer(img, x, foot - tall, foot - tall * (0.08f + 0.08f * Dice(i, seed + 6)), spread, seed + 4,
              [&](int px, int py) { paint(px, py, colour); });
    }
  }
  // Mist lying low between the rows, and rays where the air is hazy.
  for (int y = 0; y < h; ++y) {
    const float fy = static_cast<float>(y);
    for (int x = 0; x < w; ++x) {
      const float fx = static_cast<float>(x);
      const float near = depth[static_cast<std::size_t>(y) * w + x];
      // Mist is painted where the fractal noise exceeds 0.35, at full strength from 0.75.
      const float mist = SmoothStep(0.35f, 0.75f, Fractal(fx / W * 2.5f, fy / H * 6, 5, 80));
      Rgb c = Mix(img.At(x, y), fog,
                  mist * (0.2f + 0.45f * SmoothStep(0.35f * H, 0.9f * H, fy)) * (1 - 0.6f * near));
      const float angle = std::atan2(fy - sunY, fx - sunX);
      // Noise of the angle around the sun makes wedges, and the fourth power keeps only the
      // strongest as rays.
      const float ray = std::pow(Noise(angle * 9, 0.5f, 81), 4.0f);
      const float reach = std::exp(-std::hypot(fx - sunX, fy - sunY) / (0.9f * H));
      c = c + light * (ray * reach * (1 - 0.8f * near) * 0.35f);
      img.At(x, y) = c;
    }
  }
  // Ferns in the foreground.
  for (int x = 0; x < w; ++x) {
    const float fx = static_cast<float>(x);
    // Spiky leaf tips on a rolling edge.
    const float tip = 1 - std::fabs(2 * Fraction(fx / 9 + 3 * Noise(fx * 0.02f, 0.7f, 85)) - 1);
    // Leaf tips form a triangle wave with a 9 px period, shifted by noise, peaking mid-period.
    // Squared and scaled, they raise the rolling edge by up to 0.035H.
    const float top = H * (0.935f - 0.05f * Fractal(fx / W * 6, 0.5f, 4, 82)) -
                      0.035f * H * tip * tip * Noise(fx * 0.05f, 0.2f, 83);
    // Rows from the fern edge down are darkened, and the partial edge row is blended by Below.
    for (int y = std::max(0, static_cast<int>(top)); y < h; ++y) {
      const float blades = 0.7f + 0.5f * Noise(fx * 0.5f, static_cast<float>(y) * 0.08f, 84);
      img.At(x, y) = Mix(img.At(x, y), Rgb{16, 30, 18} * blades, Below(y, top));
    }
  }
  // Grain of ±3 levels with seed 4.
  return img.ToBitmap(3.0f, 4);
}

raster::Bitmap Thumbnail(const raster::Bitmap& bmp, int width, int height) {
  // The largest middle part of bmp with the thumbnail's proportions.
  int cropW = bmp.Width(), cropH = bmp.Height();
  // Compares aspect ratios by cross-multiplying in long long. For 1920x1080 into 160x120: 230400 >
  // 172800, so cropW = 1440 and left = 240.
  if (static_cast<long long>(cropW) * height > static_cast<long long>(cropH) * width) {
    cropW = static_cast<int>(static_cast<long long>(cropH) * width / height);
  } else {
    cropH = static_cast<int>(static_cast<long long>(cropW) * height / width);
  }
  const int left = (bmp.Width() - cropW) / 2, top = (bmp.Height() - cropH) / 2;
  raster::Bitmap out(width, height);
  for (int y = 0; y < height; ++y) {
    // Source rows [y0, y1) for this output row. The max gives at least one row when enlarging.
    const int y0 = top + y * cropH / height, y1 = std::max(y0 + 1, top + (y + 1) * cropH / height);
    for (int x = 0; x < width; ++x) {
      const int x0 = left + x * cropW / width, x1 = std::max(x0 + 1, left + (x + 1) * cropW / width);
      std::uint32_t sum[3] = {0, 0, 0};
      for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
          const raster::Pixel p = bmp.At(sx, sy);
          // Sums each byte separately; channel 0 is the low byte.
          for (int ch = 0; ch < 3; ++ch) sum[ch] += (p >> (8 * ch)) & 0xff;
        }
      }
      // n is the number of source pixels averaged and is at least 1.
      const std::uint32_t n = static_cast<std::uint32_t>((y1 - y0) * (x1 - x0));
      // (sum + n/2)/n rounds to the nearest level, and each channel is repacked to the byte it
      // came from.
      out.Set(x, y,
              0xff000000u | (sum[2] + n / 2) / n << 16 | (sum[1] + n / 2) / n << 8 | (sum[0] + n / 2) / n);
    }
  }
  return out;
}

}  // namespace tools
