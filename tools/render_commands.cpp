#include "tools/render_commands.h"

namespace tools {

const std::vector<RenderCommand>& RenderCommands() {
  static const std::vector<RenderCommand> commands = {
      {"gradient", RenderGradient},
  };
  return commands;
}

}  // namespace tools
