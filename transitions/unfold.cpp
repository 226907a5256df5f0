// Effects 23..64: bands wipe the new picture in place behind moving edges:
// wipes, growing corners, windows, interleaved lines, sweeps and loads.
// Every set-up is one row of formulas per band or run of bands.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "raster/arith.h"
#include "transitions/strips.h"

namespace slidesaver {

namespace {

using I = std::int64_t;

double Real(I v) { return static_cast<double>(v); }
int Round(double v) { return raster::Round(v); }
int Ceil(double v) { return raster::Ceil(v); }
// Division is done in 64-bit and truncates toward zero; a zero divisor throws TransitionFailure
// instead of being undefined. The rows here call it only as IntDiv(c.n, 2).
I IntDiv(I a, I b) {
  if (b == 0) throw TransitionFailure("integer division by zero");
  return a / b;
}

// How far a band moves per step to cross `length` in `count` steps, the
// band it paints to leave no gap, and the same for half the distance.
double Step(I length, I count) { return FDiv(Real(length), Real(count)); }
// Rounds the move per step up, so a band at least as wide as its move leaves no gap. Examples:
// 1024 over 64 steps gives 16, and 1000 over 64 (15.625) gives 16, overlapping the band before by
// a fraction.
int Band(I length, I count) { return Ceil(Step(length, count)); }
double HalfStep(I length, I count) { return Step(length, count) / 2; }
// Half the move, rounded up. For 1024 over 64 steps the move is 16 and the half band is 8.
int HalfBand(I length, I count) { return Ceil(HalfStep(length, count)); }

// Every formula is worked in the 64-bit I. A result that falls outside int throws
// TransitionFailure rather than being truncated into a wrong position or size.
int Narrow(I v) {
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
    throw TransitionFailure("integer overflow in a band set-up");
  }
  return static_cast<int>(v);
}

// The position, size and step count are narrowed one by one. The per-step moves dx and dy pass
// through as doubles. A size may be negative, as for the bands that 24 and 26 start on the far
// edge.
BandSetup Wipe(I x0, I y0, I sizeX, I sizeY, I steps, double dx, double dy) {
  return {Narrow(x0), Narrow(y0), Narrow(sizeX), Narrow(sizeY), Narrow(steps), dx, dy};
}

// How many line periods cross the image, capped so a period stays 2 pixels
// or more (effects 43..46 and 57..60).
I LinesX(const SetupSize& c) { return std::min(c.n, c.w / 2); }
// Example: with h = 100 and n = 64 this gives 50, so each period is 100 / 50 = 2 pixels. With h =
// 768 it stays 64.
I LinesY(const SetupSize& c) { return std::min(c.n, c.h / 2); }
// Example: h = 768 gives 24-pixel rows. h = 1000 gives 32, so the 32 rows span 1024 pixels and the
// last one runs past the bottom.
I RowBand(const SetupSize& c) { return Band(c.h, 32); }                // one of 32 rows, effects 47..51
I ColumnBand(const SetupSize& c) { return Band(c.w, 32); }             // one of 32 columns, effects 52..56
// Example: n = 64 gives 21 steps per column. Any n below 12 gives the floor of 4.
I SweepFrames(const SetupSize& c) { return std::max<I>(4, c.n / 3); }  // per column, 61..62
// Example: n = 64 and h = 768 give min(16, 192) = 16 steps per pass.
I LoadPassFrames(const SetupSize& c) { return std::min(c.n / 4, c.h / 4); }  // per pass, 63..64

// Each row names an effect and maps the image size c (w, h and step count n) and a band index k to
// one BandSetup. Rows with kEveryOtherK come in pairs whose k starts at 0 and at 1, one formula
// for the even bands and one for the odd.
constexpr SetupRow<BandSetup> kBandRows[] = {
    // Wipes from an edge.
    {23, 0, 0, 0, kEveryK, [](const SetupSize& c, I) {
       // Example with w = 1024 and n = 64: a 16-pixel band starts at x = 0 and moves 16 pixels a
       // step, reaching the right edge after 64 steps.
       return Wipe(0, 0, Band(c.w, c.n), c.h, c.n, Step(c.w, c.n), 0);
     }},
    {24, 0, 0, 0, kEveryK, [](const SetupSize& c, I) {
       // Mirrors 23 from the right edge with a negative width. Like every band here that starts on
       // a far edge with a negative size, it gets one step more than its counterpart.
       return Wipe(c.w, 0, -Band(c.w, c.n), c.h, c.n + 1, -Step(c.w, c.n), 0);
     }},
    {25, 0, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(0, 0, c.w, Band(c.h, c.n), c.n, 0, Step(c.h, c.n));
     }},
    {26, 0, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(0, c.h, c.w, -Band(c.h, c.n), c.n + 1, 0, -Step(c.h, c.n));
     }},
    // A rectangle growing from a corner: its two moving edges.
    {27, 0, 0, 0, kEveryK, [](const SetupSize& c, I) {
       // The right edge of a rectangle growing from the top-left corner: a full-height band
       // starting one height above the image and moving right and down together. At step 32 of 64
       // (w = 1024, h = 768), it stands at x = 512 and covers image rows 0 to 384.
       return Wipe(0, -c.h, Band(c.w, c.n), c.h, c.n, Step(c.w, c.n), Step(c.h, c.n));
     }},
    {27, 1, 0, 0, kEveryK, [](const SetupSize& c, I) {
       // The bottom edge of the same rectangle: a band one step high, reaching from a full width
       // left of the band in 27's first row to that band's right side. It moves by the same dx and
       // dy.
       return Wipe(-c.w, 0, c.w + Band(c.w, c.n), Band(c.h, c.n), c.n, Step(c.w, c.n), Step(c.h, c.n));
     }},
    {28, 0, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(c.w, -c.h, -Band(c.w, c.n), c.h, c.n + 1, -Step(c.w, c.n), Step(c.h, c.n));
     }},
    {28, 1, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(2 * c.w, 0, -c.w - Band(c.w, c.n), Band(c.h, c.n), c.n + 1, -Step(c.w, c.n), Step(c.h,
                   c.n));
     }},
    {29, 0, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(c.w, 2 * c.h, -Band(c.w, c.n), -c.h, c.n + 1, -Step(c.w, c.n), -Step(c.h, c.n));
     }},
    {29, 1, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(2 * c.w, c.h, -c.w - Band(c.w, c.n), -Band(c.h, c.n), c.n + 1, -Step(c.w, c.n),
                   -Step(c.h, c.n));
     }},
    {30, 0, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(0, 2 * c.h, Band(c.w, c.n), -c.h, c.n + 1, Step(c.w, c.n), -Step(c.h, c.n));
     }},
    {30, 1, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(-c.w, c.h, c.w + Band(c.w, c.n), -Band(c.h, c.n), c.n + 1, Step(c.w, c.n), -Step(c.h,
                   c.n));
     }},
    // Both sides toward the centre line, and from it outward.
    {31, 0, 0, 0, kEveryK, [](const SetupSize& c, I) {
       // Each side crosses only half the width in n steps. For w = 1024 and n = 64 that is 8
       // pixels a step from each side, meeting at the centre on the last step.
       return Wipe(0, 0, Band(c.w, 2 * c.n), c.h, c.n, Step(c.w, 2 * c.n), 0);
     }},
    {31, 1, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(c.w, 0, -Band(c.w, 2 * c.n), c.h, c.n + 1, -Step(c.w, 2 * c.n), 0);
     }},
    {32, 0, 0, 0, kEveryK, [](const SetupSize& c, I) {
       // Starts on the centre line and moves outward by half the step. The second row runs the
       // other way from the same line.
       return Wipe(c.w / 2, 0, HalfBand(c.w, c.n), c.h, c.n, HalfStep(c.w, c.n), 0);
     }},
    {32, 1, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(c.w / 2, 0, -HalfBand(c.w, c.n), c.h, c.n + 1, -HalfStep(c.w, c.n), 0);
     }},
    // Four windows sliding in from beyond the corners.
    {33, 0, 0, 0, kEveryK, [](const SetupSize& c, I) {
       // A quarter-sized window starting one whole window beyond the top-left corner. After n
       // half-steps it lies exactly on the top-left quarter, since -w/2 + n × w/(2n) = 0.
       return Wipe(-(c.w / 2), -(c.h / 2), c.w / 2, c.h / 2, c.n + 1, HalfStep(c.w, c.n), HalfStep(c.h, c.n));
     }},
    {33, 1, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(c.w + c.w / 2, c.h + c.h / 2, -(c.w / 2), -(c.h / 2), c.n + 1, -HalfStep(c.w, c.n),
                   -HalfStep(c.h, c.n));
     }},
    {33, 2, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(c.w + c.w / 2, -(c.h / 2), -(c.w / 2), c.h / 2, c.n + 2, -HalfStep(c.w, c.n),
                   HalfStep(c.h, c.n));
     }},
    {33, 3, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(-(c.w / 2), c.h + c.h / 2, c.w / 2, -(c.h / 2), c.n + 2, HalfStep(c.w, c.n),
                   -HalfStep(c.h, c.n));
     }},
    // The quarters wiped in a turning pattern.
    {34, 0, 0, 0, kEveryK, [](const SetupSize& c, I) {
       // A band half the height of the image, moving one half-step a step, wipes the top-left
       // quarter. The three rows after it move down, left and up from the other quarters, so the
       // wipe turns.
       return Wipe(0, 0, HalfBand(c.w, c.n), Band(c.h, 2), c.n + 1, HalfStep(c.w, c.n), 0);
     }},
    {34, 1, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(c.w / 2, 0, Band(c.w, 2), HalfBand(c.h, c.n), c.n + 1, 0, HalfStep(c.h, c.n));
     }},
    {34, 2, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(c.w, c.h / 2, HalfBand(c.w, c.n), Band(c.h, 2), c.n + 1, -HalfStep(c.w, c.n), 0);
     }},
    {34, 3, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(0, c.h, Band(c.w, 2), HalfBand(c.h, c.n), c.n + 1, 0, -HalfStep(c.h, c.n));
     }},
    // Ten columns or rows.
    {35, 0, 0, 9, kEveryOtherK, [](const SetupSize& c, I k) {
       // Example: for w = 1024 and k = 3 the column starts at Round(307.2) = 307 and is
       // ceil(102.4) = 103 wide. Odd columns like this one come up from the bottom, even ones down
       // from the top.
       return Wipe(Round(Step(k * c.w, 10)), 0, Band(c.w, 10), Band(c.h, c.n), c.n, 0, Step(c.h, c.n));
     }},
    {35, 0, 1, 9, kEveryOtherK, [](const SetupSize& c, I k) {
       return Wipe(Round(Step(k * c.w, 10)), c.h, Band(c.w, 10), -Band(c.h, c.n), c.n + 1, 0, -Step(c.h,
                   c.n));
     }},
    {36, 0, 0, 9, kEveryK, [](const SetupSize& c, I k) {
       // Column k starts k half-heights above the image and gets n/2 more steps per k, so each
       // column begins n/2 steps after the one before. Example: h = 768, n = 64, k = 2 starts at y
       // = -768, enters after 64 steps of 12 pixels and finishes at step 128.
       return Wipe(Round(Step(k * c.w, 10)), Round(Step(-c.h * k, 2)), Band(c.w, 10), Band(c.h, c.n),
                   c.n + k * IntDiv(c.n, 2), 0, Step(c.h, c.n));
     }},
    {37, 0, 0, 9, kEveryOtherK, [](const SetupSize& c, I k) {
       return Wipe(0, Round(Step(k * c.h, 10)), Band(c.w, c.n), Band(c.h, 10), c.n, Step(c.w, c.n), 0);
     }},
    {37, 0, 1, 9, kEveryOtherK, [](const SetupSize& c, I k) {
       return Wipe(c.w, Round(Step(k * c.h, 10)), -Band(c.w, c.n), Band(c.h, 10), c.n + 1, -Step(c.w, c.n),
                   0);
     }},
    {38, 0, 0, 9, kEveryK, [](const SetupSize& c, I k) {
       return Wipe(Round(Step(-c.w * k, 2)), Round(Step(k * c.h, 10)), Band(c.w, c.n), Band(c.h, 10),
                   c.n + k * IntDiv(c.n, 2), Step(c.w, c.n), 0);
     }},
    // Two halves in opposite directions.
    {39, 0, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(0, 0, c.w / 2, Band(c.h, c.n), c.n, 0, Step(c.h, c.n));
     }},
    {39, 1, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(c.w / 2, c.h, c.w, -Band(c.h, c.n), c.n + 1, 0, -Step(c.h, c.n));
     }},
    {40, 0, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(0, 0, Band(c.w, c.n), c.h / 2, c.n, Step(c.w, c.n), 0);
     }},
    {40, 1, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(c.w, c.h / 2, -Band(c.w, c.n), c.h, c.n + 1, -Step(c.w, c.n), 0);
     }},
    // Rows (columns) filled from both ends, starting one after another.
    {41, 0, 0, 9, kEveryK, [](const SetupSize& c, I k) {
       // Row k enters from the left k × n/4 steps late, while its right-hand partner is the
       // right-end band of index 10 − k. Example with w = 1024, n = 64: for row 1 the left band
       // runs 74 steps from -256 and the right one 150 steps from 3328. Both end at x = 928, the
       // extra pixel of width closing the seam.
       return Wipe(Round(Step(-c.w * k, 4)), k * c.h / 10, Band(c.w, c.n) + 1, Band(c.h, 10),
                   Round(Real(c.n) + 0.15 * Real(c.n) * Real(k)), Step(c.w, c.n), 0);
     }},
    {41, 10, 0, 9, kEveryK, [](const SetupSize& c, I k) {
       return Wipe(Round(Real(c.w) + Step(c.w * k, 4)), (10 - k) * c.h / 10, -(Band(c.w, c.n) + 1),
                   Band(c.h, 10), Round(Real(c.n) + 0.15 * Real(c.n) * Real(k)), -Step(c.w, c.n), 0);
     }},
    {42, 0, 0, 9, kEveryK, [](const SetupSize& c, I k) {
       return Wipe(k * c.w / 10, Round(Step(-c.h * k, 4)), Band(c.w, 10), Band(c.h, c.n) + 1,
                   Round(Real(c.n) + 0.15 * Real(c.n) * Real(k)), 0, Step(c.h, c.n));
     }},
    {42, 10, 0, 9, kEveryK, [](const SetupSize& c, I k) {
       return Wipe((10 - k) * c.w / 10, Round(Real(c.h) + Step(c.h * k, 4)), Band(c.w, 10), -Band(c.h,
                   c.n), Round(Real(c.n) + 0.15 * Real(c.n) * Real(k)), 0, -Step(c.h, c.n));
     }},

    // Interleaved lines from both sides, or from one side and then from beyond the other.
    {43, 0, 0, 0, kEveryK, [](const SetupSize& c, I) {
       // Example with w = 1024 and n = 64: 64 periods of 16 pixels. This band paints the first 8
       // pixels of each period as it passes, and the band from the right, offset by its negative
       // half band, paints the other 8.
       return Wipe(0, 0, HalfBand(c.w, LinesX(c)), c.h, LinesX(c), Step(c.w, LinesX(c)), 0);
     }},
    {43, 1, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(c.w, 0, -HalfBand(c.w, LinesX(c)), c.h, LinesX(c), -Step(c.w, LinesX(c)), 0);
     }},
    {44, 0, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(0, 0, c.w, HalfBand(c.h, LinesY(c)), LinesY(c), 0, Step(c.h, LinesY(c)));
     }},
    {44, 1, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(0, c.h, c.w, -HalfBand(c.h, LinesY(c)), LinesY(c), 0, -Step(c.h, LinesY(c)));
     }},
    {45, 0, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(0, 0, HalfBand(c.w, LinesX(c)), c.h, LinesX(c), Step(c.w, LinesX(c)), 0);
     }},
    {45, 1, 0, 0, kEveryK, [](const SetupSize& c, I) {
       // Starting at 2w and given 2L steps, this band spends its first L steps outside the image,
       // then crosses it, filling the gaps the first band left. Its one extra pixel closes the
       // seams.
       return Wipe(2 * c.w, 0, -(HalfBand(c.w, LinesX(c)) + 1), c.h, 2 * LinesX(c), -Step(c.w, LinesX(c)), 0);
     }},
    {46, 0, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(0, 0, c.w, HalfBand(c.h, LinesY(c)), LinesY(c), 0, Step(c.h, LinesY(c)));
     }},
    {46, 1, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(0, 2 * c.h, c.w, -(HalfBand(c.h, LinesY(c)) + 1), 2 * LinesY(c), 0, -Step(c.h, LinesY(c)));
     }},
    // 32 bands in two waves, or in one wave from both sides.
    {47, 0, 0, 31, kEveryOtherK, [](const SetupSize& c, I k) {
       // Even rows, each RowBand high at y = k × RowBand, wipe from the left in n steps.
       return Wipe(0, k * RowBand(c), Band(c.w, c.n), RowBand(c), c.n, Step(c.w, c.n), 0);
     }},
    {47, 0, 1, 31, kEveryOtherK, [](const SetupSize& c, I k) {
       // Odd rows start a full width left of the image with 2n steps, so they enter only once the
       // even rows have crossed: the second wave.
       return Wipe(-c.w, k * RowBand(c), Band(c.w, c.n), RowBand(c), 2 * c.n, Step(c.w, c.n), 0);
     }},
    {48, 0, 0, 31, kEveryOtherK, [](const SetupSize& c, I k) {
       return Wipe(c.w, k * RowBand(c), -Band(c.w, c.n), RowBand(c), c.n + 1, -Step(c.w, c.n), 0);
     }},
    {48, 0, 1, 31, kEveryOtherK, [](const SetupSize& c, I k) {
       return Wipe(2 * c.w, k * RowBand(c), -Band(c.w, c.n), RowBand(c), 2 * c.n + 1, -Step(c.w, c.n), 0);
     }},
    {49, 0, 0, 31, kEveryOtherK, [](const SetupSize& c, I k) {
       return Wipe(0, k * RowBand(c), Band(c.w, c.n), RowBand(c), c.n, Step(c.w, c.n), 0);
     }},
    {49, 0, 1, 31, kEveryOtherK, [](const SetupSize& c, I k) {
       // The second wave comes back from beyond the right edge, entering after n steps like 47's
       // odd rows, but moving left.
       return Wipe(2 * c.w, k * RowBand(c), -Band(c.w, c.n), RowBand(c), 2 * c.n + 1, -Step(c.w, c.n), 0);
     }},
    {50, 0, 0, 31, kEveryOtherK, [](const SetupSize& c, I k) {
       return Wipe(c.w, k * RowBand(c), -Band(c.w, c.n), RowBand(c), c.n + 1, -Step(c.w, c.n), 0);
     }},
    {50, 0, 1, 31, kEveryOtherK, [](const SetupSize& c, I k) {
       return Wipe(-c.w, k * RowBand(c), Band(c.w, c.n), RowBand(c), 2 * c.n, Step(c.w, c.n), 0);
     }},
    {51, 0, 0, 31, kEveryOtherK, [](const SetupSize& c, I k) {
       return Wipe(0, k * RowBand(c), Band(c.w, c.n), RowBand(c), c.n, Step(c.w, c.n), 0);
     }},
    {51, 0, 1, 31, kEveryOtherK, [](const SetupSize& c, I k) {
       // Odd rows start on the right edge at once, so all 32 rows run in a single wave from both
       // sides.
       return Wipe(c.w, k * RowBand(c), -Band(c.w, c.n), RowBand(c), c.n + 1, -Step(c.w, c.n), 0);
     }},
    {52, 0, 0, 31, kEveryOtherK, [](const SetupSize& c, I k) {
       return Wipe(k * ColumnBand(c), 0, ColumnBand(c), Band(c.h, c.n), c.n, 0, Step(c.h, c.n));
     }},
    {52, 0, 1, 31, kEveryOtherK, [](const SetupSize& c, I k) {
       // As 47's second wave, but for the 32 columns: starting one height above the image, they
       // enter after n steps.
       return Wipe(k * ColumnBand(c), -c.h, ColumnBand(c), Band(c.h, c.n), 2 * c.n, 0, Step(c.h, c.n));
     }},
    {53, 0, 0, 31, kEveryOtherK, [](const SetupSize& c, I k) {
       return Wipe(k * ColumnBand(c), c.h, ColumnBand(c), -Band(c.h, c.n), c.n + 1, 0, -Step(c.h, c.n));
     }},
    {53, 0, 1, 31, kEveryOtherK, [](const SetupSize& c, I k) {
       return Wipe(k * ColumnBand(c), 2 * c.h, ColumnBand(c), -Band(c.h, c.n), 2 * c.n + 1, 0, -Step(c.h,
                   c.n));
     }},
    {54, 0, 0, 31, kEveryOtherK, [](const SetupSize& c, I k) {
       return Wipe(k * ColumnBand(c), 0, ColumnBand(c), Band(c.h, c.n), c.n, 0, Step(c.h, c.n));
     }},
    {54, 0, 1, 31, kEveryOtherK, [](const SetupSize& c, I k) {
       return Wipe(k * ColumnBand(c), 2 * c.h, ColumnBand(c), -Band(c.h, c.n), 2 * c.n + 1, 0, -Step(c.h,
                   c.n));
     }},
    {55, 0, 0, 31, kEveryOtherK, [](const SetupSize& c, I k) {
       return Wipe(k * ColumnBand(c), c.h, ColumnBand(c), -Band(c.h, c.n), c.n + 1, 0, -Step(c.h, c.n));
     }},
    {55, 0, 1, 31, kEveryOtherK, [](const SetupSize& c, I k) {
       return Wipe(k * ColumnBand(c), -c.h, ColumnBand(c), Band(c.h, c.n), 2 * c.n, 0, Step(c.h, c.n));
     }},
    {56, 0, 0, 31, kEveryOtherK, [](const SetupSize& c, I k) {
       return Wipe(k * ColumnBand(c), 0, ColumnBand(c), Band(c.h, c.n), c.n, 0, Step(c.h, c.n));
     }},
    {56, 0, 1, 31, kEveryOtherK, [](const SetupSize& c, I k) {
       return Wipe(k * ColumnBand(c), c.h, ColumnBand(c), -Band(c.h, c.n), c.n + 1, 0, -Step(c.h, c.n));
     }},
    // Crossing grids: a vertical and a horizontal wave, then the lines between them.
    {57, 0, 0, 0, kEveryK, [](const SetupSize& c, I) {
       // A vertical wave of lines moving right. The grid effects count their periods with LinesY
       // on both axes.
       return Wipe(0, 0, HalfBand(c.w, LinesY(c)), c.h, LinesY(c), Step(c.w, LinesY(c)), 0);
     }},
    {57, 1, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(0, c.h - 1, c.w, -HalfBand(c.h, LinesY(c)), LinesY(c), 0, -Step(c.h, LinesY(c)));
     }},
    {57, 2, 0, 0, kEveryK, [](const SetupSize& c, I) {
       // Starting a height above the image, one row higher than the band from row h − 1, with 2L
       // steps, this band enters only after L steps and paints the lines between the first
       // horizontal wave's.
       return Wipe(0, -c.h - 1, c.w, HalfBand(c.h, LinesY(c)) + 1, 2 * LinesY(c), 0, Step(c.h, LinesY(c)));
     }},
    {57, 3, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(2 * c.w, 0, -(HalfBand(c.w, LinesY(c)) + 1), c.h, 2 * LinesY(c), -Step(c.w, LinesY(c)), 0);
     }},
    {58, 0, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(0, 0, HalfBand(c.w, LinesY(c)), c.h, LinesY(c), Step(c.w, LinesY(c)), 0);
     }},
    {58, 1, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(0, 0, c.w, HalfBand(c.h, LinesY(c)), LinesY(c), 0, Step(c.h, LinesY(c)));
     }},
    {58, 2, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(0, 2 * c.h, c.w, -(HalfBand(c.h, LinesY(c)) + 1), 2 * LinesY(c), 0, -Step(c.h, LinesY(c)));
     }},
    {58, 3, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(2 * c.w, 0, -(HalfBand(c.w, LinesY(c)) + 1), c.h, 2 * LinesY(c), -Step(c.w, LinesY(c)), 0);
     }},
    {59, 0, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(c.w - 1, 0, -HalfBand(c.w, LinesY(c)), c.h, LinesY(c), -Step(c.w, LinesY(c)), 0);
     }},
    {59, 1, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(0, c.h - 1, c.w, -HalfBand(c.h, LinesY(c)), LinesY(c), 0, -Step(c.h, LinesY(c)));
     }},
    {59, 2, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(0, -c.h - 1, c.w, HalfBand(c.h, LinesY(c)) + 1, 2 * LinesY(c), 0, Step(c.h, LinesY(c)));
     }},
    {59, 3, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(-c.w - 1, 0, HalfBand(c.w, LinesY(c)) + 1, c.h, 2 * LinesY(c), Step(c.w, LinesY(c)), 0);
     }},
    {60, 0, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(c.w - 1, 0, -HalfBand(c.w, LinesY(c)), c.h, LinesY(c), -Step(c.w, LinesY(c)), 0);
     }},
    {60, 1, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(0, 0, c.w, HalfBand(c.h, LinesY(c)), LinesY(c), 0, Step(c.h, LinesY(c)));
     }},
    {60, 2, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(0, 2 * c.h, c.w, -(HalfBand(c.h, LinesY(c)) + 1), 2 * LinesY(c), 0, -Step(c.h, LinesY(c)));
     }},
    {60, 3, 0, 0, kEveryK, [](const SetupSize& c, I) {
       return Wipe(-c.w - 1, 0, HalfBand(c.w, LinesY(c)) + 1, c.h, 2 * LinesY(c), Step(c.w, LinesY(c)), 0);
     }},
    // Ten columns (rows) swept one after another, alternating direction.
    {61, 0, 0, 9, kEveryOtherK, [](const SetupSize& c, I k) {
       // Column k starts k heights above the image and takes SweepFrames steps to cross it, so the
       // columns run one after another. Example with n = 64 and h = 768: 21 steps of about 36.6
       // pixels with a 37-pixel band. Column 2 enters after 42 steps and ends at 63.
       return Wipe(Round(Step(k * c.w, 10)), -k * c.h, Band(c.w, 10), Band(c.h, SweepFrames(c)),
                   (k + 1) * SweepFrames(c), 0, Step(c.h, SweepFrames(c)));
     }},
    {61, 0, 1, 9, kEveryOtherK, [](const SetupSize& c, I k) {
       // Odd columns rise from k + 1 heights below the top with a negative height. They reach the
       // bottom edge after k × SweepFrames steps and get one step more than an even column would.
       return Wipe(Round(Step(k * c.w, 10)), (k + 1) * c.h, Band(c.w, 10), -Band(c.h, SweepFrames(c)),
                   (k + 1) * SweepFrames(c) + 1, 0, -Step(c.h, SweepFrames(c)));
     }},
    {62, 0, 0, 9, kEveryOtherK, [](const SetupSize& c, I k) {
       return Wipe(-k * c.w, Round(Step(k * c.h, 10)), Band(c.w, SweepFrames(c)), Band(c.h, 10),
                   (k + 1) * SweepFrames(c), Step(c.w, SweepFrames(c)), 0);
     }},
    {62, 0, 1, 9, kEveryOtherK, [](const SetupSize& c, I k) {
       return Wipe((k + 1) * c.w, Round(Step(k * c.h, 10)), -Band(c.w, SweepFrames(c)), Band(c.h, 10),
                   (k + 1) * SweepFrames(c) + 1, -Step(c.w, SweepFrames(c)), 0);
     }},
    // Four passes of lines, each beside the lines of the pass before.
    {63, 0, 0, 3, kEveryK, [](const SetupSize& c, I j) {
       // A quarter of one pass's period, rounded up. Each pass paints a line this wide per period,
       // and the four passes together cover the period.
       const I C = Ceil(Step(c.w, LoadPassFrames(c)) / 4);
       // Pass j starts j widths left of the image, shifted right by j × C, so it enters after j
       // passes and paints beside the lines before it. Example: w = 1024 and n = 64 give P = 16, a
       // 64-pixel period and C = 16. Pass 2 starts at -2016 and stands at x = 32 after 32 steps.
       return Wipe(j * (C - c.w), 0, C, c.h, (j + 1) * LoadPassFrames(c), Step(c.w, LoadPassFrames(c)), 0);
     }},
    {64, 0, 0, 3, kEveryK, [](const SetupSize& c, I j) {
       const I C = Ceil(Step(c.h, LoadPassFrames(c)) / 4);
       return Wipe(0, j * (C - c.h), c.w, C, (j + 1) * LoadPassFrames(c), 0, Step(c.h, LoadPassFrames(c)));
     }},
};

// Builds one wipe band per set-up over the image, copying from source, then plans the frame count
// from the bands and runs the frame loop until stepping them reports an end.
void PlayUnfold(Frames& frames, raster::Canvas& image, const raster::Canvas& source,
                const StripSetups& setup) {
  UnfoldBandList bands;
  // Only the first bandCount slots get a band. The slots after them stay empty.
  for (int i = 0; i < setup.bandCount; ++i) {
    const BandSetup& b = setup.bands[static_cast<std::size_t>(i)];
    WipeBand& band = bands[static_cast<std::size_t>(i)].emplace();
    band.Init(b.x0, b.y0, b.sizeX, b.sizeY, b.steps, b.dx, b.dy, image, source);
    band.SkipPainted();  // only bands of the new picture in place draw here
  }
  // A hidden frame costs what a shown one does: only what each band had not
  // painted the frame before is copied either way.
  frames.Plan(StripFrameCount({}, std::span(bands).first(kSteppedBandSlots)));
  // The loop's flag is ignored: StepBands moves every band and paints the same way whether or not
  // the frame is shown.
  StripFrameLoop(frames, [&](bool) { return StepBands(bands); });
}

}  // namespace

// The family's entry pairs the row table with PlayUnfold, leaving its first member empty.
const StripFamily kUnfoldFamily{{}, kBandRows, PlayUnfold};

}  // namespace slidesaver
