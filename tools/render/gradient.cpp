/*
 * Renders one gradient from the command line: all five options are required, the style is limited
 * to 1..8, and the filled bitmap goes to the -o file, with a failed save turned into a
 * runtime_error carrying the saver's message.
 */
#include <stdexcept>

#include "gradient/gradient.h"
#include "platform/pictures/imagefile.h"
#include "tools/common/cli.h"
#include "tools/render/commands.h"

namespace tools {

int RenderGradient(const std::vector<std::string>& argv) {
  const Args args(argv, {"style", "size", "from", "to", "o"}, {});
  if (!args.Positional().empty()) throw UsageError("unexpected argument '" + args.Positional()[0] + "'");
  const int style = ParseInt(args.Require("style"), "--style", 1, 8);
  int w = 0, h = 0;
  ParseSize(args.Require("size"), &w, &h);
  const raster::COLORREF from = ParseColor(args.Require("from"), "--from");
  const raster::COLORREF to = ParseColor(args.Require("to"), "--to");
  const std::string out = args.Require("o");

  raster::Bitmap bmp(w, h);
  raster::Canvas canvas(bmp);
  // The style number indexes GradientStyleMap directly, which is why ParseInt above bounds it to
  // 1..8.
  slidesaver::GradientFill(canvas, slidesaver::GradientStyleMap[static_cast<std::size_t>(style)], from, to,
                           {0, 0, w, h});
  std::string error;
  if (!pictures::SaveImageFile(bmp, out, &error)) throw std::runtime_error(error);
  return 0;
}

}  // namespace tools
