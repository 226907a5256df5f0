// A single source column stretched across a wider destination is drawn as a
// fill of each row; it must still follow the copy's mapping, mirroring, clip
// and source-edge rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

namespace {

using gdi::Bitmap;
using gdi::Canvas;
using gdi::Pixel;
using gdi::Rect;
using gdi::Region;

// Marks untouched destination pixels; Numbered never produces this value, since its low two bytes
// stay at or below 0x0307 for an 8x4 source.
constexpr Pixel kBlank = 0xff00ffffu;

// Each pixel encodes its own position, x in the low byte and y in the next, so (5, 2) becomes
// 0xff000205 and the test can tell which source pixel landed where.
Bitmap Numbered(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.Set(x, y, 0xff000000u | static_cast<Pixel>(y << 8 | x));
  return b;
}

TEST(CopyRect, OneColumnStretchedAcross) {
  const Bitmap src = Numbered(8, 4);
  struct Case {
    const char* what;
    Rect dest;
    Rect source;
    Rect clip;  // empty: none
    // Each character is the source row digit of the pixel at that column.
    std::vector<std::string> rows;  // source row landing in each pixel, "-" untouched
  } cases[] = {
      {"same height", {3, 0, 10, 4}, {5, 0, 6, 4}, {}, {"---0000000", "---1111111", "---2222222", "---3333333"}},
      {"stretched down too", {0, 0, 4, 4}, {5, 1, 6, 3}, {}, {"1111------", "1111------", "2222------", "2222------"}},
      {"destination reversed", {10, 0, 3, 4}, {5, 0, 6, 4}, {}, {"---0000000", "---1111111", "---2222222", "---3333333"}},
      {"source reversed", {3, 0, 10, 4}, {6, 0, 5, 4}, {}, {"---0000000", "---1111111", "---2222222", "---3333333"}},
      {"mirrored vertically", {3, 4, 10, 0}, {5, 0, 6, 4}, {}, {"---3333333", "---2222222", "---1111111", "---0000000"}},
      {"through a clip", {3, 0, 10, 4}, {5, 0, 6, 4}, {5, 1, 8, 3}, {"----------", "-----111--", "-----222--", "----------"}},
      {"column beyond the source", {3, 0, 10, 4}, {8, 0, 9, 4}, {}, {"----------", "----------", "----------", "----------"}},
      {"column before the source", {3, 0, 10, 4}, {-1, 0, 0, 4}, {}, {"----------", "----------", "----------", "----------"}},
  };
  for (const Case& c : cases) {
    Bitmap dst(10, 4, kBlank);
    Canvas canvas(dst);
    // A default Rect is empty, meaning the canvas keeps its full clip.
    if (!c.clip.Empty()) canvas.IntersectClip(Region::FromRect(c.clip));
    canvas.CopyRect(c.dest, src, c.source);
    std::vector<std::string> rows;
    for (int y = 0; y < 4; ++y) {
      std::string row;
      for (int x = 0; x < 10; ++x) {
        const Pixel p = dst.At(x, y);
        if (p == kBlank) {
          row += '-';
          continue;
        }
        // Every painted pixel must come from the single source column, the normalized left edge,
        // so a source given as {6, 0, 5, 4} still yields column 5.
        EXPECT_EQ(static_cast<int>(p & 0xff), c.source.Normalized().left) << c.what << " at " << x << "," << y;
        // The row byte becomes the digit, so source row 2 prints as '2'.
        row += static_cast<char>('0' + ((p >> 8) & 0xff));
      }
      rows.push_back(row);
    }
    EXPECT_EQ(rows, c.rows) << c.what;
  }
}

}  // namespace
