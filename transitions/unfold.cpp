// Effects 23..64: folds wipe the new picture in place behind moving edges:
// wipes, growing corners, windows, interleaved lines, sweeps and loads.
// Every set-up is one row of formulas per fold or family of folds.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "raster/arith.h"
#include "transitions/strips.h"

namespace slidesaver {

namespace {

using I = std::int64_t;

// The image size and step count, wide enough that products such as k * W
// and N + k * Q cannot overflow while they are formed.
struct Size {
  I W, H, N;
};

double Real(I v) { return static_cast<double>(v); }
int Round(double v) { return raster::Round(v); }
int Ceil(double v) { return raster::Ceil(v); }
I IntDiv(I a, I b) {
  if (b == 0) throw TransitionFailure("integer division by zero");
  return a / b;
}

// How far a fold moves per step to cross `length` in `count` steps, the
// band it paints to leave no gap, and the same for half the distance.
double Step(I length, I count) { return FDiv(Real(length), Real(count)); }
int Band(I length, I count) { return Ceil(Step(length, count)); }
double HalfStep(I length, I count) { return Step(length, count) / 2; }
int HalfBand(I length, I count) { return Ceil(HalfStep(length, count)); }

int Narrow(I v) {
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
    throw TransitionFailure("integer overflow in a fold set-up");
  }
  return static_cast<int>(v);
}

FoldSetup Fold(I x0, I y0, I sizeX, I sizeY, I steps, double dx, double dy) {
  return {Narrow(x0), Narrow(y0), Narrow(sizeX), Narrow(sizeY), Narrow(steps), dx, dy};
}

// How many line periods cross the image, capped so a period stays 2 pixels
// or more (effects 43..46 and 57..60).
I LinesX(const Size& c) { return std::min(c.N, c.W / 2); }
I LinesY(const Size& c) { return std::min(c.N, c.H / 2); }
I RowBand(const Size& c) { return Band(c.H, 32); }                      // one of 32 rows, effects 47..51
I ColumnBand(const Size& c) { return Band(c.W, 32); }                   // one of 32 columns, effects 52..56
I SweepFrames(const Size& c) { return std::max<I>(4, c.N / 3); }        // per column, 61..62
I LoadPassFrames(const Size& c) { return std::min(c.N / 4, c.H / 4); }  // per pass, 63..64

using Make = FoldSetup (*)(const Size&, I k);

// Folds base + k for k = first, first + stride, ... up to last.
struct Row {
  int effect;
  int base;
  int first;
  int last;
  int stride;
  Make make;
};

constexpr int kAll = 1, kHalf = 2;  // strides: every k, or only even / only odd k

const Row kRows[] = {
    // Wipes from an edge.
    {23, 0, 0, 0, kAll, [](const Size& c, I) {
       return Fold(0, 0, Band(c.W, c.N), c.H, c.N, Step(c.W, c.N), 0);
     }},
    {24, 0, 0, 0, kAll, [](const Size& c, I) {
       return Fold(c.W, 0, -Band(c.W, c.N), c.H, c.N + 1, -Step(c.W, c.N), 0);
     }},
    {25, 0, 0, 0, kAll, [](const Size& c, I) {
       return Fold(0, 0, c.W, Band(c.H, c.N), c.N, 0, Step(c.H, c.N));
     }},
    {26, 0, 0, 0, kAll, [](const Size& c, I) {
       return Fold(0, c.H, c.W, -Band(c.H, c.N), c.N + 1, 0, -Step(c.H, c.N));
     }},
    // A rectangle growing from a corner: its two moving edges.
    {27, 0, 0, 0, kAll, [](const Size& c, I) {
       return Fold(0, -c.H, Band(c.W, c.N), c.H, c.N, Step(c.W, c.N), Step(c.H, c.N));
     }},
    {27, 1, 0, 0, kAll, [](const Size& c, I) {
       return Fold(-c.W, 0, c.W + Band(c.W, c.N), Band(c.H, c.N), c.N, Step(c.W, c.N), Step(c.H, c.N));
     }},
    {28, 0, 0, 0, kAll, [](const Size& c, I) {
       return Fold(c.W, -c.H, -Band(c.W, c.N), c.H, c.N + 1, -Step(c.W, c.N), Step(c.H, c.N));
     }},
    {28, 1, 0, 0, kAll, [](const Size& c, I) {
       return Fold(2 * c.W, 0, -c.W - Band(c.W, c.N), Band(c.H, c.N), c.N + 1, -Step(c.W, c.N), Step(c.H,
                   c.N));
     }},
    {29, 0, 0, 0, kAll, [](const Size& c, I) {
       return Fold(c.W, 2 * c.H, -Band(c.W, c.N), -c.H, c.N + 1, -Step(c.W, c.N), -Step(c.H, c.N));
     }},
    {29, 1, 0, 0, kAll, [](const Size& c, I) {
       return Fold(2 * c.W, c.H, -c.W - Band(c.W, c.N), -Band(c.H, c.N), c.N + 1, -Step(c.W, c.N),
                   -Step(c.H, c.N));
     }},
    {30, 0, 0, 0, kAll, [](const Size& c, I) {
       return Fold(0, 2 * c.H, Band(c.W, c.N), -c.H, c.N + 1, Step(c.W, c.N), -Step(c.H, c.N));
     }},
    {30, 1, 0, 0, kAll, [](const Size& c, I) {
       return Fold(-c.W, c.H, c.W + Band(c.W, c.N), -Band(c.H, c.N), c.N + 1, Step(c.W, c.N), -Step(c.H,
                   c.N));
     }},
    // Both sides toward the centre line, and from it outward.
    {31, 0, 0, 0, kAll, [](const Size& c, I) {
       return Fold(0, 0, Band(c.W, 2 * c.N), c.H, c.N, Step(c.W, 2 * c.N), 0);
     }},
    {31, 1, 0, 0, kAll, [](const Size& c, I) {
       return Fold(c.W, 0, -Band(c.W, 2 * c.N), c.H, c.N + 1, -Step(c.W, 2 * c.N), 0);
     }},
    {32, 0, 0, 0, kAll, [](const Size& c, I) {
       return Fold(c.W / 2, 0, HalfBand(c.W, c.N), c.H, c.N, HalfStep(c.W, c.N), 0);
     }},
    {32, 1, 0, 0, kAll, [](const Size& c, I) {
       return Fold(c.W / 2, 0, -HalfBand(c.W, c.N), c.H, c.N + 1, -HalfStep(c.W, c.N), 0);
     }},
    // Four windows sliding in from beyond the corners.
    {33, 0, 0, 0, kAll, [](const Size& c, I) {
       return Fold(-(c.W / 2), -(c.H / 2), c.W / 2, c.H / 2, c.N + 1, HalfStep(c.W, c.N), HalfStep(c.H, c.N));
     }},
    {33, 1, 0, 0, kAll, [](const Size& c, I) {
       return Fold(c.W + c.W / 2, c.H + c.H / 2, -(c.W / 2), -(c.H / 2), c.N + 1, -HalfStep(c.W, c.N),
                   -HalfStep(c.H, c.N));
     }},
    {33, 2, 0, 0, kAll, [](const Size& c, I) {
       return Fold(c.W + c.W / 2, -(c.H / 2), -(c.W / 2), c.H / 2, c.N + 2, -HalfStep(c.W, c.N),
                   HalfStep(c.H, c.N));
     }},
    {33, 3, 0, 0, kAll, [](const Size& c, I) {
       return Fold(-(c.W / 2), c.H + c.H / 2, c.W / 2, -(c.H / 2), c.N + 2, HalfStep(c.W, c.N),
                   -HalfStep(c.H, c.N));
     }},
    // The quarters wiped in a turning pattern.
    {34, 0, 0, 0, kAll, [](const Size& c, I) {
       return Fold(0, 0, HalfBand(c.W, c.N), Band(c.H, 2), c.N + 1, HalfStep(c.W, c.N), 0);
     }},
    {34, 1, 0, 0, kAll, [](const Size& c, I) {
       return Fold(c.W / 2, 0, Band(c.W, 2), HalfBand(c.H, c.N), c.N + 1, 0, HalfStep(c.H, c.N));
     }},
    {34, 2, 0, 0, kAll, [](const Size& c, I) {
       return Fold(c.W, c.H / 2, HalfBand(c.W, c.N), Band(c.H, 2), c.N + 1, -HalfStep(c.W, c.N), 0);
     }},
    {34, 3, 0, 0, kAll, [](const Size& c, I) {
       return Fold(0, c.H, Band(c.W, 2), HalfBand(c.H, c.N), c.N + 1, 0, -HalfStep(c.H, c.N));
     }},
    // Ten columns or rows.
    {35, 0, 0, 9, kHalf, [](const Size& c, I k) {
       return Fold(Round(Step(k * c.W, 10)), 0, Band(c.W, 10), Band(c.H, c.N), c.N, 0, Step(c.H, c.N));
     }},
    {35, 0, 1, 9, kHalf, [](const Size& c, I k) {
       return Fold(Round(Step(k * c.W, 10)), c.H, Band(c.W, 10), -Band(c.H, c.N), c.N + 1, 0, -Step(c.H,
                   c.N));
     }},
    {36, 0, 0, 9, kAll, [](const Size& c, I k) {
       return Fold(Round(Step(k * c.W, 10)), Round(Step(-c.H * k, 2)), Band(c.W, 10), Band(c.H, c.N),
                   c.N + k * IntDiv(c.N, 2), 0, Step(c.H, c.N));
     }},
    {37, 0, 0, 9, kHalf, [](const Size& c, I k) {
       return Fold(0, Round(Step(k * c.H, 10)), Band(c.W, c.N), Band(c.H, 10), c.N, Step(c.W, c.N), 0);
     }},
    {37, 0, 1, 9, kHalf, [](const Size& c, I k) {
       return Fold(c.W, Round(Step(k * c.H, 10)), -Band(c.W, c.N), Band(c.H, 10), c.N + 1, -Step(c.W, c.N),
                   0);
     }},
    {38, 0, 0, 9, kAll, [](const Size& c, I k) {
       return Fold(Round(Step(-c.W * k, 2)), Round(Step(k * c.H, 10)), Band(c.W, c.N), Band(c.H, 10),
                   c.N + k * IntDiv(c.N, 2), Step(c.W, c.N), 0);
     }},
    // Two halves in opposite directions.
    {39, 0, 0, 0, kAll, [](const Size& c, I) {
       return Fold(0, 0, c.W / 2, Band(c.H, c.N), c.N, 0, Step(c.H, c.N));
     }},
    {39, 1, 0, 0, kAll, [](const Size& c, I) {
       return Fold(c.W / 2, c.H, c.W, -Band(c.H, c.N), c.N + 1, 0, -Step(c.H, c.N));
     }},
    {40, 0, 0, 0, kAll, [](const Size& c, I) {
       return Fold(0, 0, Band(c.W, c.N), c.H / 2, c.N, Step(c.W, c.N), 0);
     }},
    {40, 1, 0, 0, kAll, [](const Size& c, I) {
       return Fold(c.W, c.H / 2, -Band(c.W, c.N), c.H, c.N + 1, -Step(c.W, c.N), 0);
     }},
    // Rows (columns) filled from both ends, starting one after another.
    {41, 0, 0, 9, kAll, [](const Size& c, I k) {
       return Fold(Round(Step(-c.W * k, 4)), k * c.H / 10, Band(c.W, c.N) + 1, Band(c.H, 10),
                   Round(Real(c.N) + 0.15 * Real(c.N) * Real(k)), Step(c.W, c.N), 0);
     }},
    {41, 10, 0, 9, kAll, [](const Size& c, I k) {
       return Fold(Round(Real(c.W) + Step(c.W * k, 4)), (10 - k) * c.H / 10, -(Band(c.W, c.N) + 1),
                   Band(c.H, 10), Round(Real(c.N) + 0.15 * Real(c.N) * Real(k)), -Step(c.W, c.N), 0);
     }},
    {42, 0, 0, 9, kAll, [](const Size& c, I k) {
       return Fold(k * c.W / 10, Round(Step(-c.H * k, 4)), Band(c.W, 10), Band(c.H, c.N) + 1,
                   Round(Real(c.N) + 0.15 * Real(c.N) * Real(k)), 0, Step(c.H, c.N));
     }},
    {42, 10, 0, 9, kAll, [](const Size& c, I k) {
       return Fold((10 - k) * c.W / 10, Round(Real(c.H) + Step(c.H * k, 4)), Band(c.W, 10), -Band(c.H,
                   c.N), Round(Real(c.N) + 0.15 * Real(c.N) * Real(k)), 0, -Step(c.H, c.N));
     }},

    // Interleaved lines from both sides, or from one side and then from beyond the other.
    {43, 0, 0, 0, kAll, [](const Size& c, I) {
       return Fold(0, 0, HalfBand(c.W, LinesX(c)), c.H, LinesX(c), Step(c.W, LinesX(c)), 0);
     }},
    {43, 1, 0, 0, kAll, [](const Size& c, I) {
       return Fold(c.W, 0, -HalfBand(c.W, LinesX(c)), c.H, LinesX(c), -Step(c.W, LinesX(c)), 0);
     }},
    {44, 0, 0, 0, kAll, [](const Size& c, I) {
       return Fold(0, 0, c.W, HalfBand(c.H, LinesY(c)), LinesY(c), 0, Step(c.H, LinesY(c)));
     }},
    {44, 1, 0, 0, kAll, [](const Size& c, I) {
       return Fold(0, c.H, c.W, -HalfBand(c.H, LinesY(c)), LinesY(c), 0, -Step(c.H, LinesY(c)));
     }},
    {45, 0, 0, 0, kAll, [](const Size& c, I) {
       return Fold(0, 0, HalfBand(c.W, LinesX(c)), c.H, LinesX(c), Step(c.W, LinesX(c)), 0);
     }},
    {45, 1, 0, 0, kAll, [](const Size& c, I) {
       return Fold(2 * c.W, 0, -(HalfBand(c.W, LinesX(c)) + 1), c.H, 2 * LinesX(c), -Step(c.W, LinesX(c)), 0);
     }},
    {46, 0, 0, 0, kAll, [](const Size& c, I) {
       return Fold(0, 0, c.W, HalfBand(c.H, LinesY(c)), LinesY(c), 0, Step(c.H, LinesY(c)));
     }},
    {46, 1, 0, 0, kAll, [](const Size& c, I) {
       return Fold(0, 2 * c.H, c.W, -(HalfBand(c.H, LinesY(c)) + 1), 2 * LinesY(c), 0, -Step(c.H, LinesY(c)));
     }},
    // 32 bands in two waves, or in one wave from both sides.
    {47, 0, 0, 31, kHalf, [](const Size& c, I k) {
       return Fold(0, k * RowBand(c), Band(c.W, c.N), RowBand(c), c.N, Step(c.W, c.N), 0);
     }},
    {47, 0, 1, 31, kHalf, [](const Size& c, I k) {
       return Fold(-c.W, k * RowBand(c), Band(c.W, c.N), RowBand(c), 2 * c.N, Step(c.W, c.N), 0);
     }},
    {48, 0, 0, 31, kHalf, [](const Size& c, I k) {
       return Fold(c.W, k * RowBand(c), -Band(c.W, c.N), RowBand(c), c.N + 1, -Step(c.W, c.N), 0);
     }},
    {48, 0, 1, 31, kHalf, [](const Size& c, I k) {
       return Fold(2 * c.W, k * RowBand(c), -Band(c.W, c.N), RowBand(c), 2 * c.N + 1, -Step(c.W, c.N), 0);
     }},
    {49, 0, 0, 31, kHalf, [](const Size& c, I k) {
       return Fold(0, k * RowBand(c), Band(c.W, c.N), RowBand(c), c.N, Step(c.W, c.N), 0);
     }},
    {49, 0, 1, 31, kHalf, [](const Size& c, I k) {
       return Fold(2 * c.W, k * RowBand(c), -Band(c.W, c.N), RowBand(c), 2 * c.N + 1, -Step(c.W, c.N), 0);
     }},
    {50, 0, 0, 31, kHalf, [](const Size& c, I k) {
       return Fold(c.W, k * RowBand(c), -Band(c.W, c.N), RowBand(c), c.N + 1, -Step(c.W, c.N), 0);
     }},
    {50, 0, 1, 31, kHalf, [](const Size& c, I k) {
       return Fold(-c.W, k * RowBand(c), Band(c.W, c.N), RowBand(c), 2 * c.N, Step(c.W, c.N), 0);
     }},
    {51, 0, 0, 31, kHalf, [](const Size& c, I k) {
       return Fold(0, k * RowBand(c), Band(c.W, c.N), RowBand(c), c.N, Step(c.W, c.N), 0);
     }},
    {51, 0, 1, 31, kHalf, [](const Size& c, I k) {
       return Fold(c.W, k * RowBand(c), -Band(c.W, c.N), RowBand(c), c.N + 1, -Step(c.W, c.N), 0);
     }},
    {52, 0, 0, 31, kHalf, [](const Size& c, I k) {
       return Fold(k * ColumnBand(c), 0, ColumnBand(c), Band(c.H, c.N), c.N, 0, Step(c.H, c.N));
     }},
    {52, 0, 1, 31, kHalf, [](const Size& c, I k) {
       return Fold(k * ColumnBand(c), -c.H, ColumnBand(c), Band(c.H, c.N), 2 * c.N, 0, Step(c.H, c.N));
     }},
    {53, 0, 0, 31, kHalf, [](const Size& c, I k) {
       return Fold(k * ColumnBand(c), c.H, ColumnBand(c), -Band(c.H, c.N), c.N + 1, 0, -Step(c.H, c.N));
     }},
    {53, 0, 1, 31, kHalf, [](const Size& c, I k) {
       return Fold(k * ColumnBand(c), 2 * c.H, ColumnBand(c), -Band(c.H, c.N), 2 * c.N + 1, 0, -Step(c.H,
                   c.N));
     }},
    {54, 0, 0, 31, kHalf, [](const Size& c, I k) {
       return Fold(k * ColumnBand(c), 0, ColumnBand(c), Band(c.H, c.N), c.N, 0, Step(c.H, c.N));
     }},
    {54, 0, 1, 31, kHalf, [](const Size& c, I k) {
       return Fold(k * ColumnBand(c), 2 * c.H, ColumnBand(c), -Band(c.H, c.N), 2 * c.N + 1, 0, -Step(c.H,
                   c.N));
     }},
    {55, 0, 0, 31, kHalf, [](const Size& c, I k) {
       return Fold(k * ColumnBand(c), c.H, ColumnBand(c), -Band(c.H, c.N), c.N + 1, 0, -Step(c.H, c.N));
     }},
    {55, 0, 1, 31, kHalf, [](const Size& c, I k) {
       return Fold(k * ColumnBand(c), -c.H, ColumnBand(c), Band(c.H, c.N), 2 * c.N, 0, Step(c.H, c.N));
     }},
    {56, 0, 0, 31, kHalf, [](const Size& c, I k) {
       return Fold(k * ColumnBand(c), 0, ColumnBand(c), Band(c.H, c.N), c.N, 0, Step(c.H, c.N));
     }},
    {56, 0, 1, 31, kHalf, [](const Size& c, I k) {
       return Fold(k * ColumnBand(c), c.H, ColumnBand(c), -Band(c.H, c.N), c.N + 1, 0, -Step(c.H, c.N));
     }},
    // Crossing grids: a vertical and a horizontal wave, then the lines between them.
    {57, 0, 0, 0, kAll, [](const Size& c, I) {
       return Fold(0, 0, HalfBand(c.W, LinesY(c)), c.H, LinesY(c), Step(c.W, LinesY(c)), 0);
     }},
    {57, 1, 0, 0, kAll, [](const Size& c, I) {
       return Fold(0, c.H - 1, c.W, -HalfBand(c.H, LinesY(c)), LinesY(c), 0, -Step(c.H, LinesY(c)));
     }},
    {57, 2, 0, 0, kAll, [](const Size& c, I) {
       return Fold(0, -c.H - 1, c.W, HalfBand(c.H, LinesY(c)) + 1, 2 * LinesY(c), 0, Step(c.H, LinesY(c)));
     }},
    {57, 3, 0, 0, kAll, [](const Size& c, I) {
       return Fold(2 * c.W, 0, -(HalfBand(c.W, LinesY(c)) + 1), c.H, 2 * LinesY(c), -Step(c.W, LinesY(c)), 0);
     }},
    {58, 0, 0, 0, kAll, [](const Size& c, I) {
       return Fold(0, 0, HalfBand(c.W, LinesY(c)), c.H, LinesY(c), Step(c.W, LinesY(c)), 0);
     }},
    {58, 1, 0, 0, kAll, [](const Size& c, I) {
       return Fold(0, 0, c.W, HalfBand(c.H, LinesY(c)), LinesY(c), 0, Step(c.H, LinesY(c)));
     }},
    {58, 2, 0, 0, kAll, [](const Size& c, I) {
       return Fold(0, 2 * c.H, c.W, -(HalfBand(c.H, LinesY(c)) + 1), 2 * LinesY(c), 0, -Step(c.H, LinesY(c)));
     }},
    {58, 3, 0, 0, kAll, [](const Size& c, I) {
       return Fold(2 * c.W, 0, -(HalfBand(c.W, LinesY(c)) + 1), c.H, 2 * LinesY(c), -Step(c.W, LinesY(c)), 0);
     }},
    {59, 0, 0, 0, kAll, [](const Size& c, I) {
       return Fold(c.W - 1, 0, -HalfBand(c.W, LinesY(c)), c.H, LinesY(c), -Step(c.W, LinesY(c)), 0);
     }},
    {59, 1, 0, 0, kAll, [](const Size& c, I) {
       return Fold(0, c.H - 1, c.W, -HalfBand(c.H, LinesY(c)), LinesY(c), 0, -Step(c.H, LinesY(c)));
     }},
    {59, 2, 0, 0, kAll, [](const Size& c, I) {
       return Fold(0, -c.H - 1, c.W, HalfBand(c.H, LinesY(c)) + 1, 2 * LinesY(c), 0, Step(c.H, LinesY(c)));
     }},
    {59, 3, 0, 0, kAll, [](const Size& c, I) {
       return Fold(-c.W - 1, 0, HalfBand(c.W, LinesY(c)) + 1, c.H, 2 * LinesY(c), Step(c.W, LinesY(c)), 0);
     }},
    {60, 0, 0, 0, kAll, [](const Size& c, I) {
       return Fold(c.W - 1, 0, -HalfBand(c.W, LinesY(c)), c.H, LinesY(c), -Step(c.W, LinesY(c)), 0);
     }},
    {60, 1, 0, 0, kAll, [](const Size& c, I) {
       return Fold(0, 0, c.W, HalfBand(c.H, LinesY(c)), LinesY(c), 0, Step(c.H, LinesY(c)));
     }},
    {60, 2, 0, 0, kAll, [](const Size& c, I) {
       return Fold(0, 2 * c.H, c.W, -(HalfBand(c.H, LinesY(c)) + 1), 2 * LinesY(c), 0, -Step(c.H, LinesY(c)));
     }},
    {60, 3, 0, 0, kAll, [](const Size& c, I) {
       return Fold(-c.W - 1, 0, HalfBand(c.W, LinesY(c)) + 1, c.H, 2 * LinesY(c), Step(c.W, LinesY(c)), 0);
     }},
    // Ten columns (rows) swept one after another, alternating direction.
    {61, 0, 0, 9, kHalf, [](const Size& c, I k) {
       return Fold(Round(Step(k * c.W, 10)), -k * c.H, Band(c.W, 10), Band(c.H, SweepFrames(c)),
                   (k + 1) * SweepFrames(c), 0, Step(c.H, SweepFrames(c)));
     }},
    {61, 0, 1, 9, kHalf, [](const Size& c, I k) {
       return Fold(Round(Step(k * c.W, 10)), (k + 1) * c.H, Band(c.W, 10), -Band(c.H, SweepFrames(c)),
                   (k + 1) * SweepFrames(c) + 1, 0, -Step(c.H, SweepFrames(c)));
     }},
    {62, 0, 0, 9, kHalf, [](const Size& c, I k) {
       return Fold(-k * c.W, Round(Step(k * c.H, 10)), Band(c.W, SweepFrames(c)), Band(c.H, 10),
                   (k + 1) * SweepFrames(c), Step(c.W, SweepFrames(c)), 0);
     }},
    {62, 0, 1, 9, kHalf, [](const Size& c, I k) {
       return Fold((k + 1) * c.W, Round(Step(k * c.H, 10)), -Band(c.W, SweepFrames(c)), Band(c.H, 10),
                   (k + 1) * SweepFrames(c) + 1, -Step(c.W, SweepFrames(c)), 0);
     }},
    // Four passes of lines, each beside the lines of the pass before.
    {63, 0, 0, 3, kAll, [](const Size& c, I j) {
       const I C = Ceil(Step(c.W, LoadPassFrames(c)) / 4);
       return Fold(j * (C - c.W), 0, C, c.H, (j + 1) * LoadPassFrames(c), Step(c.W, LoadPassFrames(c)), 0);
     }},
    {64, 0, 0, 3, kAll, [](const Size& c, I j) {
       const I C = Ceil(Step(c.H, LoadPassFrames(c)) / 4);
       return Fold(0, j * (C - c.H), c.W, C, (j + 1) * LoadPassFrames(c), 0, Step(c.H, LoadPassFrames(c)));
     }},
};

// Folds per kind 1..42.
constexpr int kFoldCounts[42] = {
    1,  1,  1,  1,                           // 23..26
    2,  2,  2,  2,  2,  2,                   // 27..32
    4,  4,                                   // 33..34
    10, 10, 10, 10,                          // 35..38
    2,  2,                                   // 39..40
    20, 20,                                  // 41..42
    2,  2,  2,  2,                           // 43..46
    32, 32, 32, 32, 32, 32, 32, 32, 32, 32,  // 47..56
    4,  4,  4,  4,                           // 57..60
    10, 10,                                  // 61..62
    4,  4,                                   // 63..64
};

}  // namespace

int UnfoldFoldCount(int kind) {
  if (kind < 1 || kind > 42) throw std::invalid_argument("no unfold effect of this kind");
  return kFoldCounts[kind - 1];
}

UnfoldEffectSetup UnfoldSetups(int kind, int w, int h, int n) {
  UnfoldEffectSetup s;
  s.count = UnfoldFoldCount(kind);
  const Size c{w, h, n};
  const int effect = kind + 22;
  std::array<bool, 32> made{};
  for (const Row& r : kRows) {
    if (r.effect != effect) continue;
    for (int k = r.first; k <= r.last; k += r.stride) {
      const std::size_t slot = static_cast<std::size_t>(r.base + k);
      if (static_cast<int>(slot) >= s.count || made[slot]) throw std::logic_error("fold set-up rows overlap");
      s.folds[slot] = r.make(c, k);
      made[slot] = true;
    }
  }
  if (std::count(made.begin(), made.end(), true) != s.count) {
    throw std::logic_error("fold set-up rows missing");
  }
  return s;
}

void UnfoldEffect(Frames& frames, raster::Canvas& image, const raster::Canvas& source, int w, int h, int kind) {
  const UnfoldEffectSetup setup = UnfoldSetups(kind, w, h, frames.Steps());
  FoldList folds;
  for (int i = 0; i < setup.count; ++i) {
    const FoldSetup& f = setup.folds[static_cast<std::size_t>(i)];
    TFold& fold = folds[static_cast<std::size_t>(i)].emplace();
    fold.Init(f.x0, f.y0, f.sizeX, f.sizeY, f.steps, f.dx, f.dy, image, source);
    fold.SkipPainted = true;  // only folds of the new picture in place draw here
  }
  // A hidden frame costs what a shown one does: only what each fold had not
  // painted the frame before is copied either way.
  frames.Plan(StripFrameCount({}, std::span(folds).first(kSteppedFoldSlots)));
  StripFrameLoop(frames, [&](bool) { return StepFolds(folds); });
}

}  // namespace slidesaver
