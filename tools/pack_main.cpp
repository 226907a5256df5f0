// slidesaver-pack: makes a saver from a player and pictures, music and
// texts, and lists, extracts or verifies an existing saver's package.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "tools/cli.h"
#include "tools/pack.h"

namespace {

// Printed whole after every usage error, and alone for --help.
const char kUsage[] =
    "usage: slidesaver-pack COMMAND ...\n"
    "  create -o OUT [--player FILE] [options] PICTURE...\n"
    "      --title TEXT --about TEXT --web URL --f1 URL --exit URL\n"
    "      --effects LIST          effect numbers 0..108, e.g. 1-20,45 (default 1-102)\n"
    "      --seconds N             seconds per picture (default 10)\n"
    "      --order sequential|random|shuffle\n"
    "      --stretch --resize --loop --mute --shuffle-music --desktop-start\n"
    "      --speed N               transition speed 1..10 (default 5)\n"
    "      --color1 '#RRGGBB' --color2 '#RRGGBB' --gradient 1-8\n"
    "      --preview FILE.bmp --background FILE --music FILE (repeatable)\n"
    "      pictures: .bmp .ico .gif .jpg .jpeg (.wmf .emf unchecked)\n"
    "  list FILE          header, texts and member tables\n"
    "  extract FILE DIR   every member into DIR\n"
    "  verify FILE        exit 0 when the package is sound, else 1 and one problem a line\n";

struct Command {
  const char* name;
  int (*run)(const std::vector<std::string>&);
};

// Searched by exact name in main; each entry receives the arguments that follow the command name.
const Command kCommands[] = {
    {"create", tools::PackCreate},
    {"list", tools::PackList},
    {"extract", tools::PackExtract},
    {"verify", tools::PackVerify},
};

}  // namespace

int main(int argc, char** argv) {
  // No command at all prints usage to stderr and exits 2; --help or -h as the first argument
  // prints it to stdout and exits 0.
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  const std::string command = argv[1];
  // argv[0] and the command name are dropped, so each subcommand sees only its own arguments.
  const std::vector<std::string> args(argv + 2, argv + argc);
  try {
    for (const Command& c : kCommands) {
      if (command == c.name) return c.run(args);
    }
    // An unknown name goes the same way as a bad option: message, then usage, exit 2.
    throw tools::UsageError("unknown command '" + command + "'");
  } catch (const tools::UsageError& e) {
    std::fprintf(stderr, "slidesaver-pack: %s\n%s", e.what(), kUsage);
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "slidesaver-pack: %s\n", e.what());
    return 1;
  }
}
