/*
 * Shrinks a bitmap by box filtering: each output pixel is the rounded mean of the block of source
 * pixels it covers, with blue, green and red averaged separately and alpha forced opaque. Two span
 * tables map output columns and rows to source ranges. For each output row, the covered source
 * rows are first summed per column, and those column sums are then added across each output
 * pixel's columns. When a dimension is enlarged, every span is widened to one source pixel, so
 * pixels repeat.
 */
#include "raster/shrink.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace raster {

Bitmap Shrink(const Bitmap& source, int width, int height) {
  const int sw = source.Width(), sh = source.Height();
  Bitmap out(width, height);
  // The bitmap is returned as constructed, with no source pixel read.
  if (sw <= 0 || sh <= 0 || width <= 0 || height <= 0) return out;
  // Output pixel x covers source columns [first[x], first[x + 1]), at least
  // one; rows likewise.
  auto spans = [](int from, int to) {
    // Entry i is i * from / to, rounded down. With from 3 and to 2 it is {0, 1, 3}: pixel 0 takes
    // column 0 and pixel 1 takes columns 1 and 2.
    std::vector<int> first(static_cast<std::size_t>(to) + 1);
    for (int i = 0; i <= to; ++i)
      first[static_cast<std::size_t>(i)] = static_cast<int>(std::int64_t{i} * from / to);
    return first;
  };
  const std::vector<int> columns = spans(sw, width), rows = spans(sh, height);
  // Blue, green and red totals per source column, interleaved at x*3, x*3+1 and x*3+2, reused and
  // cleared for every output row.
  std::vector<std::uint32_t> sums(static_cast<std::size_t>(sw) * 3);
  for (int y = 0; y < height; ++y) {
    const int top = std::min(rows[static_cast<std::size_t>(y)], sh - 1);
    // When enlarging, spans can be empty: with sh 2 and height 4, rows is {0,0,1,1,2}, so output
    // row 1 gets top 0 and bottom 0. The max widens it to one source row.
    const int bottom = std::max(top + 1, rows[static_cast<std::size_t>(y) + 1]);
    // Column sums of the rows this output row covers, then across.
    std::fill(sums.begin(), sums.end(), 0);
    for (int sy = top; sy < bottom; ++sy) {
      const Pixel* row = source.Row(sy);
      for (int x = 0; x < sw; ++x) {
        const Pixel p = row[x];
        // Blue is the low byte, green the next and red the third; the top byte is dropped.
        sums[static_cast<std::size_t>(x) * 3] += p & 0xff;
        sums[static_cast<std::size_t>(x) * 3 + 1] += p >> 8 & 0xff;
        sums[static_cast<std::size_t>(x) * 3 + 2] += p >> 16 & 0xff;
      }
    }
    Pixel* outRow = out.Row(y);
    for (int x = 0; x < width; ++x) {
      const int left = std::min(columns[static_cast<std::size_t>(x)], sw - 1);
      const int right = std::max(left + 1, columns[static_cast<std::size_t>(x) + 1]);
      std::uint64_t b = 0, g = 0, r = 0;
      for (int sx = left; sx < right; ++sx) {
        b += sums[static_cast<std::size_t>(sx) * 3];
        g += sums[static_cast<std::size_t>(sx) * 3 + 1];
        r += sums[static_cast<std::size_t>(sx) * 3 + 2];
      }
      // The number of source pixels in the box, so each channel's sum divides to its mean.
      const std::uint64_t n =
          static_cast<std::uint64_t>(right - left) * static_cast<std::uint64_t>(bottom - top);
      // Adding n / 2 rounds halves up: a sum of 10 over 4 pixels gives 3.
      const auto mean = [n](std::uint64_t sum) { return static_cast<Pixel>((sum + n / 2) / n); };
      outRow[x] = 0xff000000u | mean(r) << 16 | mean(g) << 8 | mean(b);
    }
  }
  return out;
}

}  // namespace raster
