/*
 * Turns a tool's command line into declared options and positional arguments, converts option text
 * into numbers, sizes and colours, and builds error messages. The Args constructor fills a
 * multimap once; Get, Require, All and Int then only read it. Every parse failure is thrown as
 * UsageError, which RunSubcommands catches to print a message and return 2, while any other
 * exception gives 1.
 */
#include "tools/common/cli.h"

#include "package/layout.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace tools {

Args::Args(const std::vector<std::string>& argv, const std::vector<std::string>& valueOptions,
           const std::vector<std::string>& flagOptions) {
  auto known = [](const std::vector<std::string>& list, const std::string& n) {
    return std::find(list.begin(), list.end(), n) != list.end();
  };
  for (std::size_t i = 0; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    // A bare "--" is not longer than two characters, so it falls through to the positional
    // arguments, as does any single-dash argument other than -o.
    if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      const std::string name = a.substr(2);
      // Flags are checked first, so a name declared both ways is taken as a flag; its empty value
      // still lets Has find it.
      if (known(flagOptions, name)) {
        values_.emplace(name, "");
      } else if (known(valueOptions, name)) {
        if (i + 1 >= argv.size()) throw UsageError("option " + a + " needs a value", true);
        // The next argument is taken as the value even when it looks like an option.
        values_.emplace(name, argv[++i]);
      } else {
        throw UsageError("unknown option " + a, true);
      }
    } else if (a == "-o" && known(valueOptions, "o")) {
      if (i + 1 >= argv.size()) throw UsageError("option -o needs a value", true);
      values_.emplace("o", argv[++i]);
    } else {
      positional_.push_back(a);
    }
  }
}

std::optional<std::string> Args::Get(const std::string& name) const {
  auto range = values_.equal_range(name);
  if (range.first == range.second) return std::nullopt;
  // A multimap keeps equal keys in insertion order, so "--size 1x1 --size 2x2" gives "2x2".
  return std::prev(range.second)->second;  // the last one wins
}

std::string Args::Require(const std::string& name) const {
  auto v = Get(name);
  if (!v) throw UsageError("missing option " + std::string(name == "o" ? "-o" : "--" + name), true);
  return *v;
}

std::vector<std::string> Args::All(const std::string& name) const {
  std::vector<std::string> out;
  auto range = values_.equal_range(name);
  for (auto it = range.first; it != range.second; ++it) out.push_back(it->second);
  return out;
}

int Args::Int(const std::string& name, int fallback, int min, int max) const {
  auto v = Get(name);
  // The fallback is returned as given, without the min and max check.
  return v ? ParseInt(*v, "--" + name, min, max) : fallback;
}

int ParseInt(const std::string& text, const std::string& what, int min, int max) {
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // The empty check is needed because strtol reads "" as 0 with end already at the terminator;
  // trailing text such as "5px" leaves end on 'p' and fails.
  if (text.empty() || *end != '\0' || errno == ERANGE || v < min || v > max) {
    throw UsageError(what + ": '" + text + "' is not a whole number from " + std::to_string(min) + " to " +
                     std::to_string(max));
  }
  return static_cast<int>(v);
}

void ParseSize(const std::string& text, int* w, int* h, const std::string& what) {
  // The split is at the first 'x', so "10x20x3" fails on the height "20x3".
  const auto x = text.find('x');
  if (x == std::string::npos) throw UsageError(what + ": '" + text + "' is not WxH");
  *w = ParseInt(text.substr(0, x), what + " width", 1, 16384);
  *h = ParseInt(text.substr(x + 1), what + " height", 1, 16384);
}

std::string AboutFile(const std::string& path, const std::string& message) {
  return message.find(path) != std::string::npos ? message : path + ": " + message;
}

std::string NotASaver(const std::string& path, const std::string& reason) {
  return path + ": " + slidesaver::kNotASaver + "\n  " + reason;
}

std::string CountOf(long long n, const char* one, const char* many) {
  // Only exactly 1 takes the singular: 0 gives "0 pictures".
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

raster::COLORREF ParseColor(const std::string& text, const std::string& what) {
  const bool ok = text.size() == 7 && text[0] == '#' &&
                  std::all_of(text.begin() + 1, text.end(), [](unsigned char c) { return std::isxdigit(c); });
  if (!ok) throw UsageError(what + ": '" + text + "' is not a colour #RRGGBB");
  const unsigned long v = std::strtoul(text.c_str() + 1, nullptr, 16);
  // "#1a2b3c" gives v = 0x1a2b3c, so red 0x1a, green 0x2b, blue 0x3c.
  return raster::RGB(static_cast<int>((v >> 16) & 0xff), static_cast<int>((v >> 8) & 0xff),
                  static_cast<int>(v & 0xff));
}

int RunSubcommands(const char* program, const char* usage, std::span<const Subcommand> commands, int argc,
                   char** argv) {
  // No command prints the usage to stderr and returns 2; --help or -h prints it to stdout and
  // returns 0.
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(usage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s\n", program, SLIDESAVER_VERSION);
    return 0;
  }
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  try {
    for (const Subcommand& c : commands) {
      // The first subcommand whose name matches runs, and its return value becomes the exit
      // status.
      if (command == c.name) return c.run(args);
    }
    throw UsageError("unknown command '" + command + "'", true);
  } catch (const UsageError& e) {
    if (e.ShowUsage) {
      std::fprintf(stderr, "%s: %s\n%s", program, e.what(), usage);
    } else {
      std::fprintf(stderr, "%s: %s\nRun '%s --help' for the usage.\n", program, e.what(), program);
    }
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", program, e.what());
    return 1;
  }
}

}  // namespace tools
