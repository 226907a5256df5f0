/*
 * Lists the render subcommands by name in a function-local static array and returns a span over
 * it.
 */
#include "tools/render/commands.h"

namespace tools {

std::span<const Subcommand> RenderCommands() {
  static const Subcommand commands[] = {
      {"gradient", RenderGradient},      {"transition", RenderTransition}, {"sheet", RenderSheet},
      {"demo-assets", RenderDemoAssets}, {"video", RenderVideo},
  };
  return commands;
}

}  // namespace tools
