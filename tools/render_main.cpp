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
    "           K is the package's gradient style 1..8; FILE ends in .png, .bmp or .ppm\n"
    "  transition --effect E --size WxH --steps N [--delay MS] [--seed S] [--from FILE]\n"
    "           [--to FILE] [--abort-after K] [--frames DIR] [--format png|bmp|ppm]\n"
    "           draws effect E (0..108; any other number picks one at random) from the\n"
    "           first picture to the second, both stretched to WxH (built-in samples when\n"
    "           not given); prints 'frames=F sleeps=S', F the message-processing points.\n"
    "           --frames writes DIR/frame-0001.EXT ... at each of them, then DIR/final.EXT.\n"
    "           --seed fixes the clock value that seeds Random; --abort-after sets the\n"
    "           stop request during the K-th message processing. Nothing really sleeps.\n"
    "  sheet (--effect E | --all) [same options as transition] -o FILE|DIR\n"
    "           a contact sheet (PNG) of evenly spaced frames with the effect's number and\n"
    "           panel caption; --all writes DIR/effect-001.png ... effect-108.png.\n"
    "           Defaults: --size 320x240 --steps 32\n";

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
