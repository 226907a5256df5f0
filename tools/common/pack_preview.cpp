// The preview of a saver made without one: what the slideshow would show
// first, in the display settings' little pane.
#include "tools/common/pack_preview.h"

#include "gradient/gradient.h"
#include "package/files.h"
#include "package/layout.h"
#include "platform/pictures/picture.h"
#include "raster/shrink.h"
#include "slideshow/compose.h"

namespace tools {

namespace {

// The pane's shape, composed at ten times its size so that a picture shown
// at its own size keeps its place on a screen of about that size.
constexpr int kScale = 10;

}  // namespace

raster::Bitmap DrawFirstScreen(const slidesaver::PackageSpec& spec, int width, int height) {
  const slidesaver::PackageHeader& h = spec.Settings;
  // The background as the reader builds it: the window's colour, then the
  // tiled picture or the gradient.
  raster::Bitmap frame(width, height, raster::PixelFromColor(h.GradientColor1));
  raster::Canvas canvas(frame);
  if (spec.Background) {
    slidesaver::TileDraw(canvas, width, height, pictures::LoadPicture(spec.Background->Path));
  } else {
    slidesaver::GradientFill(canvas, slidesaver::GradientPainterStyle(h.GradientStyle), h.GradientColor1,
                             h.GradientColor2, raster::Rect{0, 0, width, height});
  }
  if (!spec.Pictures.empty()) {
    const slidesaver::FitMode fit = slidesaver::FitModeOf(h.Stretch, h.Resize);
    pictures::PictureSize natural;
    const raster::Bitmap picture =
        pictures::LoadPicture(spec.Pictures[0].Path, slidesaver::DecodeHint(fit, width, height), &natural);
    slidesaver::DrawFittedPicture(canvas, fit, picture, natural);
  }
  return frame;
}

raster::Bitmap DrawPreview(const slidesaver::PackageSpec& spec) {
  // Shrunk by means, so fine detail fades instead of flickering between samples.
  return raster::Shrink(DrawFirstScreen(spec, kPreviewWidth * kScale, kPreviewHeight * kScale), kPreviewWidth,
                     kPreviewHeight);
}

}  // namespace tools
