// slidesaver-render: draws gradients, transitions and slideshow frames into
// image files, headless.
#include "tools/cli.h"
#include "tools/render_commands.h"

namespace {

// Help text given to the subcommand runner. The sheet defaults it lists, 320x240 and 32 steps, are
// the values RenderSheet passes to ParseTransitionJob.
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
    "           Defaults: --size 320x240 --steps 32\n"
    "  demo-assets DIR\n"
    "           writes the demo saver's content, all made in code: four landscapes\n"
    "           (1920x1080 JPEG, 1024x768 BMP, 640x480 GIF, 600x900 JPEG), a 152x112\n"
    "           preview BMP, a MIDI tune and a WAV of chimes.\n"
    "  --help | --version\n";

}  // namespace

int main(int argc, char** argv) {
  // The program name, the usage text and the table from RenderCommands go to the shared runner,
  // whose result is the exit status.
  return tools::RunSubcommands("slidesaver-render", kUsage, tools::RenderCommands(), argc, argv);
}
