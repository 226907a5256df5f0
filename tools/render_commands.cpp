#include "tools/render_commands.h"

namespace tools {

const std::vector<RenderCommand>& RenderCommands() {
  static const std::vector<RenderCommand> commands = {
      {"gradient", RenderGradient},
      {"transition", RenderTransition},
      {"sheet", RenderSheet},
  };
  return commands;
}

}  // namespace tools
