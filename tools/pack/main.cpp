// slidesaver-pack: makes a saver from a player and pictures, music and
// texts, and lists, extracts or verifies an existing saver's package.
#include "platform/shell/entry.h"
#include "tools/common/cli.h"
#include "tools/pack/pack.h"

namespace {

// The platform lines are chosen at compile time. A _WIN32 build tells users to convert photos in
// .heic, .webp, .tif and similar formats to JPEG or PNG first, while other builds list those
// formats as converted on packing.
const char kUsage[] =
    "usage: slidesaver-pack COMMAND ...\n"
    "  create -o OUT [--player FILE] [options] PICTURE...\n"
    "      --title TEXT --about TEXT --web URL --f1 URL --exit URL\n"
    "      --effects LIST          effect numbers 0..108, e.g. 1-20,45 (default 1-102)\n"
    "      --seconds N             seconds per picture (default 10)\n"
    "      --order sequential|random|shuffle\n"
    "      --stretch               stretch each picture over the whole screen\n"
    "      --resize                scale each picture to fit the screen, keeping its shape\n"
    "                              (neither: each picture at its own size, centred)\n"
    "      --desktop-start         begin with a picture of the desktop\n"
    "      --loop --shuffle-music --mute   play the melodies again and again, in shuffled\n"
    "                              order, or not at all\n"
    "      --speed N               transition speed, 1 slowest to 10 fastest (default 5)\n"
    "      --color1 '#RRGGBB' --color2 '#RRGGBB'   the background gradient's two colours\n"
    "      --gradient K            its style: 1 top to bottom, 2 left to right, 3 ellipse,\n"
    "                              4 box, 5 mirrored top and bottom, 6 mirrored left and\n"
    "                              right, 7 four fans, 8 diagonal (default 1)\n"
    "      --max-size WxH          scale pictures larger than WxH down to fit it (JPEG at\n"
    "                              quality 92, turned upright); smaller ones stay as they are\n"
    "                              (default: every picture as it is)\n"
    "      --preview FILE.bmp      the preview (default: drawn from the first picture)\n"
    "      --no-preview            none: the preview pane stays black\n"
    "      --background FILE --music FILE (repeatable)\n"
    "      pictures: .bmp .ico .gif .png .jpg .jpeg .jpe .jfif .wmf .emf\n"
#ifdef _WIN32
    "      (photos in .heic .heif .webp .avif .tif .tiff are taken by the Linux build\n"
    "      only; convert them to JPEG or PNG first)\n"
#else
    "      photos: .heic .heif .webp .avif .tif .tiff, stored as JPEG (quality 92; PNG\n"
    "      when transparent) upright and within the players' limit, one line each\n"
#endif
    "  list FILE          header, texts and member tables\n"
    "  extract FILE DIR   every member into DIR\n"
    "  verify FILE        exit 0 when the package is sound, else 1 and one problem a line\n"
    "  --help | --version\n";

// These names must match the commands in kUsage. Each maps to its handler in pack.h, which takes
// the remaining arguments as a vector of strings.
const tools::Subcommand kCommands[] = {
    {"create", tools::PackCreate},
    {"list", tools::PackList},
    {"extract", tools::PackExtract},
    {"verify", tools::PackVerify},
};

}  // namespace

int Utf8Main(int argc, char** argv) {
  // The tool's name, usage text and command table go to RunSubcommands, and its result is returned
  // from Utf8Main.
  return tools::RunSubcommands("slidesaver-pack", kUsage, kCommands, argc, argv);
}
