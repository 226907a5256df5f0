// Small command-line helpers shared by the tools.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "raster/raster.h"

namespace tools {

// A usage error: the message names the culprit. A mistake in the command
// line's shape (an unknown command or option, a missing argument) brings
// the usage text along; a wrong value only a pointer to --help.
struct UsageError : std::runtime_error {
  explicit UsageError(const std::string& message, bool showUsage = false)
      : std::runtime_error(message), ShowUsage(showUsage) {}
  bool ShowUsage;
};

// Options of the form --name VALUE or --name (a flag), in any order, and
// positional arguments. Every option must be declared; anything else is a
// usage error.
class Args {
 public:
  Args(const std::vector<std::string>& argv, const std::vector<std::string>& valueOptions,
       const std::vector<std::string>& flagOptions);

  bool Has(const std::string& name) const { return values_.count(name) != 0; }
  std::optional<std::string> Get(const std::string& name) const;
  std::string Require(const std::string& name) const;
  // Every value of a repeatable option, in order.
  std::vector<std::string> All(const std::string& name) const;
  const std::vector<std::string>& Positional() const { return positional_; }

  int Int(const std::string& name, int fallback, int min, int max) const;

 private:
  std::multimap<std::string, std::string> values_;
  std::vector<std::string> positional_;
};

int ParseInt(const std::string& text, const std::string& what, int min, int max);
// "WxH", both at least 1; what names the option in messages.
void ParseSize(const std::string& text, int* w, int* h, const std::string& what = "--size");
// "#RRGGBB" to a COLORREF.
raster::COLORREF ParseColor(const std::string& text, const std::string& what);

// "path: message", or the message alone when it names the path already
// ("cannot open photo.jpg: ..."): a file is named once.
std::string AboutFile(const std::string& path, const std::string& message);

// "path: not a saver (...)" with the technical reason on a second,
// indented line.
std::string NotASaver(const std::string& path, const std::string& reason);

// "1 picture", "3 pictures".
std::string CountOf(long long n, const char* one, const char* many);

// One COMMAND of a tool; run gets the arguments after it.
struct Subcommand {
  const char* name;
  int (*run)(const std::vector<std::string>& args);
};

// The tools' main: picks the subcommand named by argv[1] and runs it. Usage
// errors print the message (and the usage text when ShowUsage) and give 2,
// other failures the message and 1; --help prints the usage, --version the
// program's name and version.
int RunSubcommands(const char* program, const char* usage, std::span<const Subcommand> commands, int argc,
                   char** argv);

}  // namespace tools
