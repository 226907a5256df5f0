// Effects 1..22: the new picture, or pieces of it, slides into place; effect
// 10 slides the old picture's halves out while two bands paint the new one.
// Every set-up is one row of formulas per strip or run of strips.
#include <cstdint>
#include <limits>

#include "raster/arith.h"
#include "transitions/strips.h"

namespace slidesaver {

namespace {

using I = std::int64_t;

double Real(I v) { return static_cast<double>(v); }
int Round(double v) { return raster::Round(v); }
int Ceil(double v) { return raster::Ceil(v); }

// Step counts like n + k * q overflow only for absurd n; that is an
// arithmetic fault of the transition, not of the program.
int Narrow(I v) {
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
    throw TransitionFailure("integer overflow in a slide set-up");
  }
  return static_cast<int>(v);
}

SlideSetup Strip(raster::Rect strip, I x0, I y0, double dx, double dy, I steps, bool fromOld = false) {
  return {strip, Narrow(x0), Narrow(y0), dx, dy, Narrow(steps), fromOld};
}

// The image's right and bottom edges, where strips end that reach them.
int Right(const SetupSize& c) { return static_cast<int>(c.w); }
int Bottom(const SetupSize& c) { return static_cast<int>(c.h); }

// Consecutive tenths of a length share their edges and the last ends at it.
int Tenth(I length, I j) { return Narrow(length * j / 10); }
raster::Rect Column(const SetupSize& c, I j) { return {Tenth(c.w, j), 0, Tenth(c.w, j + 1), Bottom(c)}; }
raster::Rect Row(const SetupSize& c, I j) { return {0, Tenth(c.h, j), Right(c), Tenth(c.h, j + 1)}; }
raster::Rect Whole(const SetupSize& c) { return {0, 0, Right(c), Bottom(c)}; }

// Half the image, rounded down: the left and top parts are the smaller.
int HalfW(const SetupSize& c) { return static_cast<int>(c.w / 2); }
int HalfH(const SetupSize& c) { return static_cast<int>(c.h / 2); }

// How far a strip crossing `length` in n steps moves per step, and half of it.
double PerStep(I length, I n) { return FDiv(Real(length), Real(n)); }
double HalfPerStep(I length, I n) { return FDiv(PerStep(length, n), 2); }

// Strips that set off together, each a quarter of the step count later
// than the one before.
I Staggered(const SetupSize& c, I j) { return Narrow(c.n + j * (c.n / 4)); }

// The whole picture slides in from (sx, sy) image sizes away.
template <int sx, int sy>
SlideSetup WholeFrom(const SetupSize& c, I) {
  return Strip(Whole(c), sx * c.w, sy * c.h, sx == 0 ? 0.0 : -sx * PerStep(c.w, c.n),
               sy == 0 ? 0.0 : -sy * PerStep(c.h, c.n), c.n);
}

// Blinds: ten columns, each sliding in by its own width from one side.
template <int sign>
SlideSetup Blind(const SetupSize& c, I j) {
  return Strip(Column(c, j), sign * Ceil(Real(c.w) / 10.0), 0, -sign * FDiv(Real(c.w) / 10.0, Real(c.n)), 0,
               c.n);
}

using SlideRow = SetupRow<SlideSetup>;
using BandRow = SetupRow<BandSetup>;

constexpr SlideRow kSlideRows[] = {
    // The whole picture from a corner or an edge.
    {1, 0, 0, 0, kEveryK, WholeFrom<-1, -1>},
    {2, 0, 0, 0, kEveryK, WholeFrom<1, -1>},
    {3, 0, 0, 0, kEveryK, WholeFrom<1, 1>},
    {4, 0, 0, 0, kEveryK, WholeFrom<-1, 1>},
    {5, 0, 0, 0, kEveryK, WholeFrom<-1, 0>},
    {6, 0, 0, 0, kEveryK, WholeFrom<1, 0>},
    {7, 0, 0, 0, kEveryK, WholeFrom<0, 1>},
    {8, 0, 0, 0, kEveryK, WholeFrom<0, -1>},
    // Closing doors; opening doors slide the old picture's halves out.
    {9, 0, 0, 0, kEveryK,
     [](const SetupSize& c, I) {
       return Strip({0, 0, HalfW(c), Bottom(c)}, -HalfW(c), 0, HalfPerStep(c.w, c.n), 0, c.n);
     }},
    {9, 1, 0, 0, kEveryK,
     [](const SetupSize& c, I) {
       return Strip({HalfW(c), 0, Right(c), Bottom(c)}, HalfW(c), 0, -HalfPerStep(c.w, c.n), 0, c.n);
     }},
    {10, 0, 0, 0, kEveryK,
     [](const SetupSize& c, I) {
       return Strip({0, 0, HalfW(c), Bottom(c)}, Round(HalfPerStep(c.w, c.n)), 0, -HalfPerStep(c.w, c.n), 0,
                    c.n, true);
     }},
    {10, 1, 0, 0, kEveryK,
     [](const SetupSize& c, I) {
       return Strip({HalfW(c), 0, Right(c), Bottom(c)}, -Round(HalfPerStep(c.w, c.n)), 0,
                    HalfPerStep(c.w, c.n), 0, c.n, true);
     }},
    // The quarters from the corners, and turning in from the edges.
    {11, 0, 0, 0, kEveryK,
     [](const SetupSize& c, I) {
       return Strip({0, 0, HalfW(c), HalfH(c)}, -HalfW(c), -HalfH(c), HalfPerStep(c.w, c.n),
                    HalfPerStep(c.h, c.n), c.n);
     }},
    {11, 1, 0, 0, kEveryK,
     [](const SetupSize& c, I) {
       return Strip({HalfW(c), 0, Right(c), HalfH(c)}, HalfW(c), -HalfH(c), -HalfPerStep(c.w, c.n),
                    HalfPerStep(c.h, c.n), c.n);
     }},
    {11, 2, 0, 0, kEveryK,
     [](const SetupSize& c, I) {
       return Strip({0, HalfH(c), HalfW(c), Bottom(c)}, -HalfW(c), HalfH(c), HalfPerStep(c.w, c.n),
                    -HalfPerStep(c.h, c.n), c.n);
     }},
    {11, 3, 0, 0, kEveryK,
     [](const SetupSize& c, I) {
       return Strip({HalfW(c), HalfH(c), Right(c), Bottom(c)}, HalfW(c), HalfH(c), -HalfPerStep(c.w, c.n),
                    -HalfPerStep(c.h, c.n), c.n);
     }},
    {12, 0, 0, 0, kEveryK,
     [](const SetupSize& c, I) {
       return Strip({0, 0, HalfW(c), HalfH(c)}, -HalfW(c), 0, HalfPerStep(c.w, c.n), 0, c.n);
     }},
    {12, 1, 0, 0, kEveryK,
     [](const SetupSize& c, I) {
       return Strip({HalfW(c), 0, Right(c), HalfH(c)}, 0, -HalfH(c), 0, HalfPerStep(c.h, c.n), c.n);
     }},
    {12, 2, 0, 0, kEveryK,
     [](const SetupSize& c, I) {
       return Strip({0, HalfH(c), HalfW(c), Bottom(c)}, 0, HalfH(c), 0, -HalfPerStep(c.h, c.n), c.n);
     }},
    {12, 3, 0, 0, kEveryK,
     [](const SetupSize& c, I) {
       return Strip({HalfW(c), HalfH(c), Right(c), Bottom(c)}, HalfW(c), 0, -HalfPerStep(c.w, c.n), 0, c.n);
     }},
    // Ten columns (rows): the even ones in slots 0..4 from one side, the odd
    // ones in slots 5..9 from the other.
    {13, 0, 0, 4, kEveryK,
     [](const SetupSize& c, I k) { return Strip(Column(c, 2 * k), 0, -c.h, 0, PerStep(c.h, c.n), c.n); }},
    {13, 5, 0, 4, kEveryK,
     [](const SetupSize& c, I k) { return Strip(Column(c, 2 * k + 1), 0, c.h, 0, -PerStep(c.h, c.n), c.n); }},
    {15, 0, 0, 4, kEveryK,
     [](const SetupSize& c, I k) { return Strip(Row(c, 2 * k), -c.w, 0, PerStep(c.w, c.n), 0, c.n); }},
    {15, 5, 0, 4, kEveryK,
     [](const SetupSize& c, I k) { return Strip(Row(c, 2 * k + 1), c.w, 0, -PerStep(c.w, c.n), 0, c.n); }},
    // Ten columns (rows) falling in one after another.
    {14, 0, 0, 9, kEveryK,
     [](const SetupSize& c, I j) {
       return Strip(Column(c, j), 0, Round(0.75 * Real(c.h) * Real(j) - Real((j + 1) * c.h)), 0,
                    PerStep(c.h, c.n), Staggered(c, j));
     }},
    {16, 0, 0, 9, kEveryK,
     [](const SetupSize& c, I j) {
       return Strip(Row(c, j), Round(0.75 * Real(c.w) * Real(j) - Real((j + 1) * c.w)), 0, PerStep(c.w, c.n),
                    0, Staggered(c, j));
     }},
    // Two halves from opposite sides.
    {17, 0, 0, 0, kEveryK,
     [](const SetupSize& c, I) {
       return Strip({0, 0, HalfW(c), Bottom(c)}, 0, -c.h, 0, PerStep(c.h, c.n), c.n);
     }},
    {17, 1, 0, 0, kEveryK,
     [](const SetupSize& c, I) {
       return Strip({HalfW(c), 0, Right(c), Bottom(c)}, 0, c.h, 0, -PerStep(c.h, c.n), c.n);
     }},
    {18, 0, 0, 0, kEveryK,
     [](const SetupSize& c, I) {
       return Strip({0, 0, Right(c), HalfH(c)}, -c.w, 0, PerStep(c.w, c.n), 0, c.n);
     }},
    {18, 1, 0, 0, kEveryK,
     [](const SetupSize& c, I) {
       return Strip({0, HalfH(c), Right(c), Bottom(c)}, c.w, 0, -PerStep(c.w, c.n), 0, c.n);
     }},
    // Each row band is cut where its left piece ends; the cut moves left
    // from band to band. The right pieces come in bottom band first.
    {19, 0, 0, 9, kEveryK,
     [](const SetupSize& c, I j) {
       return Strip({0, Tenth(c.h, j), Round(Real(c.w) - Real(j) * 0.1 * Real(c.w)), Tenth(c.h, j + 1)},
                    Round(0.75 * Real(c.w) * Real(j) - Real((j + 1) * c.w)), 0, PerStep(c.w, c.n), 0,
                    Staggered(c, j));
     }},
    {19, 9, 1, 10, kEveryK,
     [](const SetupSize& c, I i) {
       return Strip({Round(Real(i) * 0.1 * Real(c.w)), Tenth(c.h, 10 - i), Right(c), Tenth(c.h, 11 - i)},
                    Round(Real(c.w * i) - 0.75 * Real(c.w) * Real(i - 1)), 0, -PerStep(c.w, c.n), 0,
                    Staggered(c, i - 1));
     }},
    // The same in columns; the lower piece reaches one row above where the
    // upper piece ends.
    {20, 0, 0, 9, kEveryK,
     [](const SetupSize& c, I j) {
       return Strip({Tenth(c.w, j), 0, Tenth(c.w, j + 1), Round(Real(c.h) - Real(j) * 0.1 * Real(c.h))}, 0,
                    Round(0.75 * Real(c.h) * Real(j) - Real((j + 1) * c.h)), 0, PerStep(c.h, c.n),
                    Staggered(c, j));
     }},
    {20, 9, 1, 10, kEveryK,
     [](const SetupSize& c, I i) {
       return Strip({Tenth(c.w, 10 - i), Round(Real(i) * 0.1 * Real(c.h)) - 1, Tenth(c.w, 11 - i), Bottom(c)},
                    0, Round(Real(c.h * i) - 0.75 * Real(c.h) * Real(i - 1)), 0, -PerStep(c.h, c.n),
                    Staggered(c, i - 1));
     }},
    // Blinds from the right and from the left.
    {21, 0, 0, 9, kEveryK, Blind<-1>},
    {22, 0, 0, 9, kEveryK, Blind<1>},
};

// Opening doors: two bands paint the new picture outward from the centre
// line behind the old picture's halves.
constexpr BandRow kBandRows[] = {
    {10, 0, 0, 0, kEveryK,
     [](const SetupSize& c, I) {
       return BandSetup{HalfW(c) - 1,          0, Ceil(HalfPerStep(c.w, c.n)), Bottom(c), Narrow(c.n),
                        HalfPerStep(c.w, c.n), 0};
     }},
    {10, 1, 0, 0, kEveryK,
     [](const SetupSize& c, I) {
       return BandSetup{HalfW(c) + 1,           0, -Ceil(HalfPerStep(c.w, c.n)), Bottom(c), Narrow(c.n + 1),
                        -HalfPerStep(c.w, c.n), 0};
     }},
};

void PlaySlides(Frames& frames, raster::Canvas& image, const raster::Canvas& source,
                const StripSetups& setup) {
  const int w = image.Width(), h = image.Height();
  // Effect 10 slides out what is on screen now.
  raster::Bitmap old;
  if (setup.slides[0].fromOld) {
    old.SetSize(w, h);
    raster::Canvas(old).Draw(0, 0, image.Target());
  }
  const raster::Canvas oldCanvas(old);

  SlideList slides;
  SlideBandList bands;
  for (int i = 0; i < setup.slideCount; ++i) {
    const SlideSetup& s = setup.slides[static_cast<std::size_t>(i)];
    slides[static_cast<std::size_t>(i)].emplace().Init(s.x0, s.y0, s.steps, s.dx, s.dy, s.strip.left,
                                                       s.strip.top, s.strip.right, s.strip.bottom, image,
                                                       s.fromOld ? oldCanvas : source);
  }
  for (int i = 0; i < setup.bandCount; ++i) {
    const BandSetup& b = setup.bands[static_cast<std::size_t>(i)];
    bands.at(static_cast<std::size_t>(i))
        .emplace()
        .Init(b.x0, b.y0, b.sizeX, b.sizeY, b.steps, b.dx, b.dy, image, source);
  }
  // A slide's hidden step draws only what its next step leaves uncovered,
  // which for a slide coming in is nothing.
  frames.Plan(StripFrameCount(slides, bands));
  StripFrameLoop(frames, [&](bool shown) { return StepStrips(slides, bands, shown); });
}

}  // namespace

const StripFamily kSlideFamily{kSlideRows, kBandRows, PlaySlides};

}  // namespace slidesaver
