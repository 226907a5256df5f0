// Effects 1..22: the new picture, or pieces of it, slides into place; effect
// 10 slides the old picture's halves out while two folds paint the new one.
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "raster/arith.h"
#include "transitions/strips.h"

namespace slidesaver {

namespace {

// Step counts like N + j * Q overflow only for absurd N; that is an
// arithmetic fault of the transition, not of the program.
int Checked(std::int64_t v) {
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
    throw TransitionFailure("integer overflow in a slide set-up");
  }
  return static_cast<int>(v);
}

// Consecutive tenths of a length share their edges and the last ends at it.
int Tenth(std::int64_t length, std::int64_t j) { return Checked(length * j / 10); }

class SlideBuilder {
 public:
  explicit SlideBuilder(SlideEffectSetup& s) : s_(s) {}
  void Add(raster::Rect strip, int x0, int y0, double dx, double dy, int steps, bool fromOld = false) {
    s_.slides.at(static_cast<std::size_t>(s_.slideCount++)) = {strip, x0, y0, dx, dy, steps, fromOld};
  }

 private:
  SlideEffectSetup& s_;
};

}  // namespace

SlideEffectSetup SlideSetups(int kind, int w, int h, int n) {
  SlideEffectSetup s;
  SlideBuilder add(s);
  const std::int64_t W = w, H = h, N = n;
  const int w2 = IDiv(w, 2), h2 = IDiv(h, 2), q = IDiv(n, 4);
  const auto col = [&](int j) { return raster::Rect{Tenth(W, j), 0, Tenth(W, j + 1), h}; };
  const auto row = [&](int j) { return raster::Rect{0, Tenth(H, j), w, Tenth(H, j + 1)}; };
  const auto staggered = [&](int j) { return Checked(N + j * static_cast<std::int64_t>(q)); };
  const raster::Rect all{0, 0, w, h};

  switch (kind) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8: {
      // Where the whole picture starts, in image sizes: it slides toward 0.
      static constexpr int kFrom[8][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1},
                                          {-1, 0},  {1, 0},  {0, 1}, {0, -1}};
      const int sx = kFrom[kind - 1][0], sy = kFrom[kind - 1][1];
      add.Add(all, sx * w, sy * h, sx == 0 ? 0.0 : -sx * FDiv(w, n), sy == 0 ? 0.0 : -sy * FDiv(h, n), n);
      break;
    }
    case 9: {
      const double dx = FDiv(FDiv(w, n), 2);
      add.Add({0, 0, w2, h}, -w2, 0, dx, 0, n);
      add.Add({w2, 0, w, h}, w2, 0, -dx, 0, n);
      break;
    }
    case 10: {
      const double dx = FDiv(FDiv(w, n), 2);
      const int start = raster::Round(dx), band = raster::Ceil(dx);
      add.Add({0, 0, w2, h}, start, 0, -dx, 0, n, true);
      add.Add({w2, 0, w, h}, -start, 0, dx, 0, n, true);
      s.folds[0] = {w2 - 1, 0, band, h, n, dx, 0};
      s.folds[1] = {w2 + 1, 0, -band, h, Checked(N + 1), -dx, 0};
      s.foldCount = 2;
      break;
    }
    case 11: {
      const double dx = FDiv(FDiv(w, n), 2), dy = FDiv(FDiv(h, n), 2);
      add.Add({0, 0, w2, h2}, -w2, -h2, dx, dy, n);
      add.Add({w2, 0, w, h2}, w2, -h2, -dx, dy, n);
      add.Add({0, h2, w2, h}, -w2, h2, dx, -dy, n);
      add.Add({w2, h2, w, h}, w2, h2, -dx, -dy, n);
      break;
    }
    case 12: {
      const double dx = FDiv(FDiv(w, n), 2), dy = FDiv(FDiv(h, n), 2);
      add.Add({0, 0, w2, h2}, -w2, 0, dx, 0, n);
      add.Add({w2, 0, w, h2}, 0, -h2, 0, dy, n);
      add.Add({0, h2, w2, h}, 0, h2, 0, -dy, n);
      add.Add({w2, h2, w, h}, w2, 0, -dx, 0, n);
      break;
    }
    case 13:
    case 15: {
      // Even bands in the first five slots, odd bands in the next five.
      const bool vertical = kind == 13;
      const double d = vertical ? FDiv(h, n) : FDiv(w, n);
      for (int odd = 0; odd < 2; ++odd) {
        for (int j = odd; j < 10; j += 2) {
          const int sign = odd ? 1 : -1;
          if (vertical) {
            add.Add(col(j), 0, sign * h, 0, -sign * d, n);
          } else {
            add.Add(row(j), sign * w, 0, -sign * d, 0, n);
          }
        }
      }
      break;
    }
    case 14:
      for (int j = 0; j < 10; ++j) {
        add.Add(col(j), 0, raster::Round(0.75 * h * j - static_cast<double>((j + 1) * H)), 0, FDiv(h, n),
                staggered(j));
      }
      break;
    case 16:
      for (int j = 0; j < 10; ++j) {
        add.Add(row(j), raster::Round(0.75 * w * j - static_cast<double>((j + 1) * W)), 0, FDiv(w, n), 0,
                staggered(j));
      }
      break;
    case 17:
      add.Add({0, 0, w2, h}, 0, -h, 0, FDiv(h, n), n);
      add.Add({w2, 0, w, h}, 0, h, 0, -FDiv(h, n), n);
      break;
    case 18:
      add.Add({0, 0, w, h2}, -w, 0, FDiv(w, n), 0, n);
      add.Add({0, h2, w, h}, w, 0, -FDiv(w, n), 0, n);
      break;
    case 19:
      // Each row band is cut where its left piece ends; the cut moves left
      // from band to band.
      for (int j = 0; j < 10; ++j) {
        add.Add({0, Tenth(H, j), raster::Round(w - j * 0.1 * w), Tenth(H, j + 1)},
                raster::Round(0.75 * w * j - static_cast<double>((j + 1) * W)), 0, FDiv(w, n), 0, staggered(j));
      }
      for (int i = 1; i <= 10; ++i) {
        add.Add({raster::Round(i * 0.1 * w), Tenth(H, 10 - i), w, Tenth(H, 11 - i)},
                raster::Round(static_cast<double>(W * i) - 0.75 * w * (i - 1)), 0, -FDiv(w, n), 0,
                staggered(i - 1));
      }
      break;
    case 20:
      // The lower piece reaches one row above where the upper piece ends.
      for (int j = 0; j < 10; ++j) {
        add.Add({Tenth(W, j), 0, Tenth(W, j + 1), raster::Round(h - j * 0.1 * h)}, 0,
                raster::Round(0.75 * h * j - static_cast<double>((j + 1) * H)), 0, FDiv(h, n), staggered(j));
      }
      for (int i = 1; i <= 10; ++i) {
        add.Add({Tenth(W, 10 - i), raster::Round(i * 0.1 * h) - 1, Tenth(W, 11 - i), h}, 0,
                raster::Round(static_cast<double>(H * i) - 0.75 * h * (i - 1)), 0, -FDiv(h, n),
                staggered(i - 1));
      }
      break;
    case 21:
    case 22: {
      const int sign = kind == 21 ? -1 : 1;
      const int start = sign * raster::Ceil(w / 10.0);
      const double dx = -sign * FDiv(w / 10.0, n);
      for (int j = 0; j < 10; ++j) add.Add(col(j), start, 0, dx, 0, n);
      break;
    }
    default: throw std::invalid_argument("no slide effect of this kind");
  }
  return s;
}

void SlideEffect(Frames& frames, raster::Canvas& image, const raster::Canvas& source, int w, int h, int kind) {
  const SlideEffectSetup setup = SlideSetups(kind, w, h, frames.Steps());
  // Effect 10 slides out what is on screen now.
  raster::Bitmap old;
  if (setup.slides[0].fromOld) {
    old.SetSize(w, h);
    raster::Canvas(old).Draw(0, 0, image.Target());
  }
  const raster::Canvas oldCanvas(old);

  SlideList slides;
  SlideFoldList folds;
  for (int i = 0; i < setup.slideCount; ++i) {
    const SlideSetup& s = setup.slides[static_cast<std::size_t>(i)];
    slides[static_cast<std::size_t>(i)].emplace().Init(s.x0, s.y0, s.steps, s.dx, s.dy, s.strip.left,
                                                       s.strip.top, s.strip.right, s.strip.bottom, image,
                                                       s.fromOld ? oldCanvas : source);
  }
  for (int i = 0; i < setup.foldCount; ++i) {
    const FoldSetup& f = setup.folds[static_cast<std::size_t>(i)];
    folds[static_cast<std::size_t>(i)].emplace().Init(f.x0, f.y0, f.sizeX, f.sizeY, f.steps, f.dx, f.dy,
                                                      image, source);
  }
  // A slide's hidden step draws only what its next step leaves uncovered,
  // which for a slide coming in is nothing.
  frames.Plan(StripFrameCount(slides, folds));
  StripFrameLoop(frames, [&](bool shown) { return StepStrips(slides, folds, shown); });
}

}  // namespace slidesaver
