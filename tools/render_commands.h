// The subcommands of slidesaver-render, one source each.
#pragma once

#include <string>
#include <vector>

namespace tools {

struct RenderCommand {
  const char* name;
  int (*run)(const std::vector<std::string>& args);
};

int RenderGradient(const std::vector<std::string>& args);
int RenderTransition(const std::vector<std::string>& args);
int RenderSheet(const std::vector<std::string>& args);

const std::vector<RenderCommand>& RenderCommands();

}  // namespace tools
