// x11shot: writes what an X window shows (the root window unless a window
// id is given) to an image file, for looking at a GUI test's screen; or
// puts two screenshots side by side, to compare one dialog on two systems.
//   x11shot [--window ID] OUT.png
//   x11shot --beside LEFT.png RIGHT.png OUT.png
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/pictures/imagefile.h"
#include "platform/pictures/picture.h"
#include "tests/support/x11.h"

namespace {

// The two pictures on grey, top-aligned, 8 pixels apart.
int Beside(const std::string& left, const std::string& right, const std::string& out) {
  try {
    const raster::Bitmap a = pictures::LoadAnyImage(left);
    const raster::Bitmap b = pictures::LoadAnyImage(right);
    constexpr int kGap = 8;
    raster::Bitmap both(a.Width() + kGap + b.Width(), std::max(a.Height(), b.Height()), 0xff808080u);
    raster::Canvas canvas(both);
    canvas.BitBlt(0, 0, a);
    canvas.BitBlt(a.Width() + kGap, 0, b);
    std::string error;
    if (!pictures::SaveImageFile(both, out, &error)) {
      std::fprintf(stderr, "x11shot: %s\n", error.c_str());
      return 1;
    }
    return 0;
  } catch (const pictures::PictureError& e) {
    std::fprintf(stderr, "x11shot: %s\n", e.what());
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--beside") return Beside(argv[2], argv[3], argv[4]);
  std::uint64_t window = 0;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--window" && i + 1 < argc) {
      window = std::strtoull(argv[++i], nullptr, 0);
    } else if (out.empty() && !arg.starts_with("-")) {
      out = arg;
    } else {
      out.clear();
      break;
    }
  }
  if (out.empty()) {
    std::fprintf(stderr,
                 "usage: x11shot [--window ID] OUT.png\n"
                 "       x11shot --beside LEFT.png RIGHT.png OUT.png\n");
    return 2;
  }
  const raster::Bitmap shot = testsupport::GrabWindow(window);
  if (shot.Empty()) {
    std::fprintf(stderr, "x11shot: cannot read the window\n");
    return 1;
  }
  if (!testsupport::SaveScreenshot(shot, out)) {
    std::fprintf(stderr, "x11shot: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
