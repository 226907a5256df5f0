/*
 * Builds test pictures from four solid quadrants and checks decoded pictures against them.
 * MakePhoto first writes the quadrants into dir as an opaque PNG, a PNG with a clear bottom right,
 * a PPM and raw 16-bit samples. It then runs each command with its placeholder words replaced,
 * stopping at the first one that fails. QuadrantsDiffer samples one point inside each quadrant and
 * reports the ones that are off.
 */
#include "tests/tools/common/photo_inputs.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/pictures/imagefile.h"
#include "tests/package/fixtures.h"

namespace slidesaver::testing {

raster::Bitmap Quadrants(int w, int h, const raster::Pixel (&colours)[4]) {
  raster::Bitmap bmp(w, h);
  for (int y = 0; y < h; ++y) {
    // Bottom half adds 2 and right half adds 1 to the index, which gives the order top left, top
    // right, bottom left, bottom right. For an odd width such as 5, w / 2 is 2, so columns 2 to 4
    // take the right colour.
    for (int x = 0; x < w; ++x) bmp.Set(x, y, colours[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)]);
  }
  return bmp;
}

std::string MakePhoto(const std::string& dir, const std::string& name, int w, int h,
                      const std::vector<std::vector<std::string>>& commands) {
  const raster::Bitmap opaque = Quadrants(w, h, {kRed, kGreen, kBlue, kWhite});
  // Same as opaque except the bottom right quadrant, which has zero alpha.
  const raster::Bitmap clear = Quadrants(w, h, {kRed, kGreen, kBlue, kClear});
  auto write = [](const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  write(dir + "/q.png", pictures::EncodePng(opaque));
  write(dir + "/qa.png", pictures::EncodePngWithAlpha(clear));
  std::string error;
  if (!pictures::SaveImageFile(opaque, dir + "/q.ppm", &error)) return error;
  std::vector<std::uint16_t> raw;
  for (const raster::Pixel p : opaque.Pixels()) {
    // Multiplying by 257 maps 0..255 exactly onto 0..65535 (255 * 257 = 65535). Samples go R, G, B
    // for each pixel, alpha is dropped, and they are written in this machine's byte order.
    for (const int shift : {16, 8, 0}) raw.push_back(static_cast<std::uint16_t>((p >> shift & 0xff) * 257));
  }
  std::ofstream(dir + "/q16.raw", std::ios::binary)
      .write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(raw.size() * 2));

  // argv is taken by value, so replacing placeholders leaves the caller's commands unchanged. A
  // word is replaced only when it equals a placeholder as a whole.
  for (std::vector<std::string> argv : commands) {
    for (std::string& word : argv) {
      if (word == "%png") word = dir + "/q.png";
      if (word == "%apng") word = dir + "/qa.png";
      if (word == "%ppm") word = dir + "/q.ppm";
      if (word == "%raw16") word = dir + "/q16.raw";
      if (word == "%tmp") word = dir + "/scratch-" + name;
      if (word == "%out") word = dir + "/" + name;
    }
    // Debian's own tools, whatever PATH a test has set.
    if (argv[0].find('/') == std::string::npos) argv[0] = "/usr/bin/" + argv[0];
    const int status = RunProgram(argv, dir + "/tool.out", dir + "/tool.err");
    // The first command that fails ends the run, so later commands never see a half-made %out. The
    // message gives its stdout, then its stderr.
    if (status != 0) {
      const Bytes err = ReadBytes(dir + "/tool.err"), out = ReadBytes(dir + "/tool.out");
      return argv[0] + " exited with " + std::to_string(status) + ": " + std::string(out.begin(), out.end()) +
             std::string(err.begin(), err.end());
    }
  }
  return "";
}

std::string QuadrantsDiffer(const raster::Bitmap& bmp, const raster::Pixel (&expected)[4], int tolerance) {
  std::string differs;
  // Quarter and three-quarter points, so each sample is well inside its quadrant. For 64x48 these
  // are x 16 and 48, y 12 and 36. q % 2 picks the column and q / 2 the row, matching Quadrants'
  // order.
  const int xs[2] = {bmp.Width() / 4, bmp.Width() * 3 / 4}, ys[2] = {bmp.Height() / 4, bmp.Height() * 3 / 4};
  for (int q = 0; q < 4; ++q) {
    const raster::Pixel got = bmp.At(xs[q % 2], ys[q / 2]);
    raster::Pixel want = expected[q];
    // A fully transparent pixel's colour is anyone's.
    const bool clear = (want >> 24) == 0;
    // Pixels are 0xAARRGGBB, so alpha is compared first. For a wanted clear pixel, alpha is the
    // only channel compared.
    for (const int shift : {24, 16, 8, 0}) {
      if (clear && shift != 24) continue;
      const int d = static_cast<int>(got >> shift & 0xff) - static_cast<int>(want >> shift & 0xff);
      // With the default tolerance of 48, a channel wanted at 255 passes from 207 up. The break
      // keeps each quadrant to one entry in the report.
      if (d > tolerance || d < -tolerance) {
        char text[96];
        std::snprintf(text, sizeof text, "quadrant %d: %08x, expected %08x; ", q, got, want);
        differs += text;
        break;
      }
    }
  }
  return differs;
}

}  // namespace slidesaver::testing
