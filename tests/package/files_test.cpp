// The file helpers: range copies, counted strings and tiling.
#include <gtest/gtest.h>

#include "package/files.h"
#include "package/reader.h"
#include "tests/package/fixtures.h"

namespace slidesaver::testing {
namespace {

class FilesTest : public SandboxTest {};

TEST_F(FilesTest, CopyFileRangeCopiesExactlyTheRange) {
  Bytes source(1300000);
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 131 + (i >> 16));
  const std::string src = Write("source", source);
  struct Case {
    std::int64_t offset, size;
    std::size_t wantFrom, wantSize;
  } cases[] = {
      {0, 0, 0, 1300000},                                          // Size 0: the whole file
      {10, 5, 10, 5},           {524287, 524290, 524287, 524290},  // across block boundaries
      {1, 1299999, 1, 1299999}, {1299999, 1, 1299999, 1},
  };
  for (const Case& c : cases) {
    WriteBytes(Path("dest"), Bytes(2000000, 9));  // longer: must be truncated
    CopyFileRange(src, Path("dest"), c.offset, c.size);
    EXPECT_EQ(ReadBytes(Path("dest")),
              Bytes(source.begin() + static_cast<std::ptrdiff_t>(c.wantFrom),
                    source.begin() + static_cast<std::ptrdiff_t>(c.wantFrom + c.wantSize)))
        << c.offset << "+" << c.size;
  }
  for (auto [offset, size] :
       {std::pair<std::int64_t, std::int64_t>{1299999, 2}, {2000000, 1}, {-1, 5}, {0, -1}}) {
    EXPECT_THROW(CopyFileRange(src, Path("dest"), offset, size), shell::FileError) << offset << "+" << size;
  }
  EXPECT_THROW(CopyFileRange(Path("missing"), Path("dest"), 0, 1), shell::FileError);
}

TEST_F(FilesTest, ReadPackageStringReadsACountAndItsBytes) {
  PackageFile f(Write("texts", Bytes{3, 0, 'a', 'b', 'c', 0, 0, 0x01, 0x01}));
  f.Seek(0, 9);
  EXPECT_EQ(ReadPackageString(f), "abc");
  EXPECT_EQ(ReadPackageString(f), "");
  EXPECT_EQ(f.Position(), 7);
  EXPECT_THROW(ReadPackageString(f), PackageError);  // 257 bytes announced, none there
  f.Seek(0, 4);                                      // a fence inside the string
  EXPECT_THROW(ReadPackageString(f), PackageError);
}

TEST(TileDraw, CoversTheAreaRowByRowWithNaturalSizeCopies) {
  raster::Bitmap tile = TestPattern(3, 2);
  tile.EnableMask();
  tile.SetOpaque(2, 1, false);
  struct Case {
    int canvasW, canvasH, w, h;
  } cases[] = {{7, 5, 7, 5}, {7, 5, 4, 3}, {6, 4, 6, 4}, {2, 1, 2, 1}, {7, 5, 0, 5}};
  for (const Case& c : cases) {
    raster::Bitmap canvasBmp(c.canvasW, c.canvasH, 0xff123456u);
    raster::Canvas canvas(canvasBmp);
    TileDraw(canvas, c.w, c.h, tile);
    for (int y = 0; y < c.canvasH; ++y) {
      for (int x = 0; x < c.canvasW; ++x) {
        // Copies start at multiples of the tile size below (w, h) and may
        // stick out past it, as a natural-size draw does.
        const bool covered = x < ((c.w + 2) / 3) * 3 && y < ((c.h + 1) / 2) * 2 && c.w > 0 && c.h > 0;
        const bool opaque = tile.Opaque(x % 3, y % 2);
        const raster::Pixel want = covered && opaque ? tile.At(x % 3, y % 2) : 0xff123456u;
        ASSERT_EQ(canvasBmp.At(x, y), want) << c.w << "x" << c.h << " at " << x << "," << y;
      }
    }
  }
  raster::Bitmap target(4, 4, 0xff000000u);
  raster::Canvas canvas(target);
  TileDraw(canvas, 4, 4, raster::Bitmap());  // nothing to draw, and no endless loop
  EXPECT_EQ(target.At(0, 0), 0xff000000u);
}

}  // namespace
}  // namespace slidesaver::testing
