// slidesaver-render: draws gradients, transitions and slideshow frames into
// image files, headless.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "tools/cli.h"
#include "tools/render_commands.h"

namespace {

const char kUsage[] =
    "usage: slidesaver-render COMMAND [options]\n"
    "commands:\n"
    "  gradient --style K --size WxH --from '#RRGGBB' --to '#RRGGBB' -o FILE\n"
    "           K is the package's gradient style 1..8; FILE ends in .png, .bmp or .ppm\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  try {
    for (const tools::RenderCommand& c : tools::RenderCommands()) {
      if (command == c.name) return c.run(args);
    }
    throw tools::UsageError("unknown command '" + command + "'");
  } catch (const tools::UsageError& e) {
    std::fprintf(stderr, "slidesaver-render: %s\n%s", e.what(), kUsage);
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "slidesaver-render: %s\n", e.what());
    return 1;
  }
}
