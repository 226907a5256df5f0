// The subcommands of slidesaver-render, one source each.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "tools/common/cli.h"

namespace tools {

int RenderGradient(const std::vector<std::string>& args);
int RenderTransition(const std::vector<std::string>& args);
int RenderSheet(const std::vector<std::string>& args);
int RenderDemoAssets(const std::vector<std::string>& args);
int RenderVideo(const std::vector<std::string>& args);

// The name-to-function table for the subcommands above; the span points at static storage, so it
// stays valid for the whole run.
std::span<const Subcommand> RenderCommands();

}  // namespace tools
