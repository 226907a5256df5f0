// slidesaver-pack: builds savers and looks inside them. One source per
// group of subcommands.
#pragma once

#include <string>
#include <vector>

namespace tools {

int PackCreate(const std::vector<std::string>& args);
int PackList(const std::vector<std::string>& args);
int PackExtract(const std::vector<std::string>& args);
int PackVerify(const std::vector<std::string>& args);

// "1,5,9-12" to the effect set's bytes (each 0..108, in the order given,
// repeats kept); "none" or "" is the empty set.
std::string ParseEffectList(const std::string& text);
// The other way, runs of ascending neighbours written as ranges.
std::string FormatEffectList(const std::string& set);

}  // namespace tools
