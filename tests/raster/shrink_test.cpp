// Shrinking bitmaps by the mean of the area each pixel covers.
#include "raster/shrink.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Fills row by row from the list, which must hold at least w*h values.
raster::Bitmap Pixels(int w, int h, std::initializer_list<raster::Pixel> pixels) {
  raster::Bitmap b(w, h);
  auto it = pixels.begin();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) b.Set(x, y, *it++);
  }
  return b;
}

// Averaging a 2x2 block of 0 and 255 gives 127.5, which rounds to 0x80. In "uneven", three columns
// into two make the first output take column 0 alone (0x30) and the second average 0x10 and 0x20
// into 0x18. Every output is made opaque.
TEST(ShrinkTest, EachPixelIsTheRoundedMeanOfWhatItCovers) {
  struct Case {
    const char* what;
    raster::Bitmap source;
    int width, height;
    std::vector<raster::Pixel> expected;  // row by row
  } cases[] = {
      {"halves",
       Pixels(4, 2, {0x000000, 0x0000ff, 0x00ff00, 0x00ff00, 0x000000, 0x0000ff, 0xff0000, 0xff0000}),
       2,
       1,
       {0xff000080, 0xff808000}},
      {"a checkerboard to one grey pixel",
       Pixels(2, 2, {0x000000, 0xffffff, 0xffffff, 0x000000}),
       1,
       1,
       {0xff808080}},
      {"same size: unchanged, made opaque",
       Pixels(2, 1, {0x00123456, 0x80abcdef}),
       2,
       1,
       {0xff123456, 0xffabcdef}},
      {"larger: pixels repeat",
       Pixels(2, 1, {0x000010, 0x000020}),
       4,
       2,
       {0xff000010, 0xff000010, 0xff000020, 0xff000020, 0xff000010, 0xff000010, 0xff000020, 0xff000020}},
      {"uneven: 3 to 2 columns, one and two",
       Pixels(3, 1, {0x000030, 0x000010, 0x000020}),
       2,
       1,
       {0xff000030, 0xff000018}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const raster::Bitmap out = raster::Shrink(k.source, k.width, k.height);
    ASSERT_EQ(out.Width(), k.width);
    ASSERT_EQ(out.Height(), k.height);
    std::vector<raster::Pixel> got;
    for (int y = 0; y < k.height; ++y) {
      for (int x = 0; x < k.width; ++x) got.push_back(out.At(x, y));
    }
    EXPECT_EQ(got, k.expected);
  }
  // Nothing to shrink gives an empty picture of the size asked for.
  EXPECT_EQ(raster::Shrink(raster::Bitmap(), 3, 2).Width(), 3);
}

}  // namespace
