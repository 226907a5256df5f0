// x11shot: writes what an X window shows (the root window unless a window
// id is given) to an image file, for looking at a GUI test's screen.
//   x11shot [--window ID] OUT.png
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/x11.h"

int main(int argc, char** argv) {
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
    std::fprintf(stderr, "usage: x11shot [--window ID] OUT.png\n");
    return 2;
  }
  const gdi::Bitmap shot = testsupport::GrabWindow(window);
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
