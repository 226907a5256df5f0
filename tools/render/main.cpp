// slidesaver-render: draws gradients, transitions and slideshow frames into
// image files, headless.
#include "tools/common/cli.h"
#include "tools/render/commands.h"

namespace {

// Several details here repeat values fixed in the command code, so they have to change together.
// The sheet defaults 320x240 and 32 steps are the numbers RenderSheet passes to
// ParseTransitionJob. The frame-0001 naming comes from the "frame-%04d" pattern in
// RenderTransition. The 1..108 range matches the loop behind --all. The png, bmp and ppm formats
// are the three that RenderTransition accepts.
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
    "  video SAVER -o OUT.mp4 [--size WxH] [--fps N] [--seed N] [--duration S] [--crf N]\n"
    "           [--preset NAME] [--settings]\n"
    "           the saver's slideshow and music as a video: its order, fit, background,\n"
    "           effects and seconds, transitions lasting as long as on screen, the music\n"
    "           as its playlist plays it (none when muted), fading over the last second.\n"
    "           Ends when the last picture has rested, or after --duration seconds\n"
    "           (going round the pictures again). OUT ending in .mp4 or .mkv: H.264 and\n"
    "           AAC; .webm: VP9 and Opus. Defaults: --size 1920x1080 --fps 30, --crf 20\n"
    "           (32 for .webm) --preset medium (x264's names; VP9 takes them as its\n"
    "           speed). --seed makes the same video again (default: the time of day);\n"
    "           --settings folds in the values stored by the saver's settings dialog.\n"
    "           A progress bar shows on a terminal; OUT is written as OUT.part and\n"
    "           renamed when complete, so Ctrl+C or an error leaves none.\n"
    "  --help | --version\n";

}  // namespace

// The program name, usage text, command table, argc and argv all go to RunSubcommands, and its
// result is the exit status.
int main(int argc, char** argv) {
  return tools::RunSubcommands("slidesaver-render", kUsage, tools::RenderCommands(), argc, argv);
}
