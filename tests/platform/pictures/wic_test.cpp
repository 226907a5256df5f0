// Pictures on Windows: the Windows Imaging Component decodes what our own
// encoders and its own JPEG encoder wrote, keeps masks, scales a JPEG shown
// smaller, refuses a picture over the budget; GDI plays the metafiles that
// Inkscape made for the Linux decoder's tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/pictures/imagefile.h"
#include "platform/pictures/picture.h"
#include "platform/shell/dirs.h"
#include "platform/shell/files.h"

namespace {

constexpr raster::Pixel kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff, kWhite = 0xffffffff;

// Red, green, blue and white quarters.
raster::Bitmap Quarters(int w, int h) {
  raster::Bitmap bmp(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      bmp.Set(x, y, x < w / 2 ? (y < h / 2 ? kRed : kGreen) : (y < h / 2 ? kBlue : kWhite));
  }
  return bmp;
}

std::string WriteTemp(const std::string& name, const std::vector<unsigned char>& bytes) {
  const std::string path = shell::TempDirectory() + name;
  shell::File out = shell::File::CreateNoFollow(path);
  out.Write(bytes.data(), bytes.size());
  out.Close();
  return path;
}

// Within a JPEG's error of the colour.
bool Near(raster::Pixel got, raster::Pixel want) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(static_cast<int>((got >> shift) & 0xff) - static_cast<int>((want >> shift) & 0xff)) > 24) {
      return false;
    }
  }
  return true;
}

TEST(WicPictures, BitmapsComeBackPixelForPixel) {
  const raster::Bitmap bmp = Quarters(10, 6);
  const std::string path = WriteTemp("wic-test.bmp", pictures::EncodeBmp(bmp));
  EXPECT_EQ(pictures::LoadPicture(path), bmp);
  EXPECT_EQ(pictures::LoadBitmapFile(path), bmp);
  shell::RemoveFile(path);
}

TEST(WicPictures, GifKeepsItsTransparencyAsTheMask) {
  raster::Bitmap bmp = Quarters(8, 8);
  bmp.EnableMask();
  bmp.SetOpaque(1, 1, false);
  bmp.SetOpaque(6, 7, false);
  const std::string path = WriteTemp("wic-test.gif", pictures::EncodeGif(bmp));
  const raster::Bitmap got = pictures::LoadPicture(path);
  ASSERT_TRUE(got.HasMask());
  EXPECT_FALSE(got.Opaque(1, 1));
  EXPECT_FALSE(got.Opaque(6, 7));
  EXPECT_TRUE(got.Opaque(0, 0));
  EXPECT_EQ(got.At(0, 0), kRed);
  EXPECT_EQ(got.At(7, 0), kBlue);
  shell::RemoveFile(path);
}

TEST(WicPictures, JpegIsReducedWhileItStillCoversTheHint) {
  // Eighths of the size, as libjpeg scales on Linux; fitted inside, one side is enough.
  const std::string path = WriteTemp("wic-test.jpg", pictures::EncodeJpeg(Quarters(64, 48), 95));
  struct Case {
    pictures::SizeHint hint;
    int width, height;
  } cases[] = {{{}, 64, 48},   {{32, 24}, 32, 24}, {{20, 10}, 24, 18},      {{16, 12}, 16, 12},
               {{1, 1}, 8, 6}, {{40, 10}, 40, 30}, {{40, 10, true}, 16, 12}};
  for (const Case& c : cases) {
    pictures::PictureSize natural;
    const raster::Bitmap got = pictures::LoadPicture(path, c.hint, &natural);
    EXPECT_EQ(got.Width(), c.width) << c.hint.width;
    EXPECT_EQ(got.Height(), c.height) << c.hint.width;
    EXPECT_EQ(natural.width, 64);
    EXPECT_EQ(natural.height, 48);
    EXPECT_TRUE(Near(got.At(1, 1), kRed)) << std::hex << got.At(1, 1);
    EXPECT_TRUE(Near(got.At(got.Width() - 2, got.Height() - 2), kWhite));
    EXPECT_TRUE(Near(got.At(1, got.Height() - 2), kGreen));
  }
  shell::RemoveFile(path);
}

TEST(WicPictures, RefusesWhatIsNotThePictureItsNameSays) {
  const std::string bmp = WriteTemp("wic-test-named.jpg", pictures::EncodeBmp(Quarters(4, 4)));
  EXPECT_THROW(pictures::LoadPicture(bmp), pictures::PictureError);
  shell::RemoveFile(bmp);
  // A bitmap header that declares 40000 x 40000 pixels.
  std::vector<unsigned char> huge = pictures::EncodeBmp(Quarters(4, 4));
  for (int at : {18, 22}) {
    huge[at] = 0x40, huge[at + 1] = 0x9c, huge[at + 2] = 0, huge[at + 3] = 0;
  }
  const std::string path = WriteTemp("wic-test-huge.bmp", huge);
  EXPECT_THROW(pictures::LoadPicture(path), pictures::PictureError);
  shell::RemoveFile(path);
}

TEST(GdiMetafiles, InkscapeDrawingsPlayAtTheirSize) {
  struct Case {
    const char* file;
    int width, height;
  } cases[] = {{"drawing.emf", 200, 151}, {"drawing.wmf", 200, 150}};
  for (const Case& c : cases) {
    const std::string path =
        std::string(SLIDESAVER_SOURCE_DIR) + "/tests/platform/pictures/metafiles/" + c.file;
    const raster::Bitmap got = pictures::LoadPicture(path);
    // The system's own rounding of the frame may differ by a pixel.
    EXPECT_NEAR(got.Width(), c.width, 1) << c.file;
    EXPECT_NEAR(got.Height(), c.height, 1) << c.file;
    ASSERT_GE(got.Width(), 190);
    EXPECT_EQ(got.At(40, 30), kRed) << c.file;
    EXPECT_EQ(got.At(140, 35), kBlue) << c.file;
    EXPECT_EQ(got.At(5, 100), kWhite) << c.file;
  }
}

}  // namespace
