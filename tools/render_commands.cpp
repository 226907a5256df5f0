/*
 * Pairs each render subcommand's name with the function that runs it, in one static table.
 */
#include "tools/render_commands.h"

namespace tools {

std::span<const Subcommand> RenderCommands() {
  static const Subcommand commands[] = {
      {"gradient", RenderGradient},
      {"transition", RenderTransition},
      {"sheet", RenderSheet},
  };
  return commands;
}

}  // namespace tools
