// slidesaver-pack: builds savers and looks inside them. One source per
// group of subcommands.
#pragma once

#include <string>
#include <vector>

#include "tools/common/savermake.h"

namespace tools {

int PackCreate(const std::vector<std::string>& args);
int PackList(const std::vector<std::string>& args);
int PackExtract(const std::vector<std::string>& args);
int PackVerify(const std::vector<std::string>& args);

}  // namespace tools
