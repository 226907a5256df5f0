// The preview of a saver made without one: what the slideshow would show
// first, in the display settings' little pane.
#include "tools/pack_preview.h"

#include <array>

#include "gradient/gradient.h"
#include "package/files.h"
#include "package/layout.h"
#include "platform/pictures/picture.h"
#include "slideshow/compose.h"

namespace tools {

namespace {

// The pane's shape, composed at ten times its size so that a picture shown
// at its own size keeps its place on a screen of about that size.
constexpr int kScale = 10;

// Each pane pixel is the mean of the kScale x kScale block it covers, so
// fine detail shrinks smoothly instead of flickering between samples.
gdi::Bitmap Shrink(const gdi::Bitmap& big) {
  gdi::Bitmap small(kPreviewWidth, kPreviewHeight);
  for (int y = 0; y < kPreviewHeight; ++y) {
    for (int x = 0; x < kPreviewWidth; ++x) {
      std::array<unsigned, 3> sum{};
      for (int dy = 0; dy < kScale; ++dy) {
        const gdi::Pixel* row = big.Row(y * kScale + dy) + x * kScale;
        for (int dx = 0; dx < kScale; ++dx) {
          sum[0] += row[dx] >> 16 & 0xffu;
          sum[1] += row[dx] >> 8 & 0xffu;
          sum[2] += row[dx] & 0xffu;
        }
      }
      constexpr unsigned n = kScale * kScale;
      const auto mean = [&](int channel) { return (sum[static_cast<std::size_t>(channel)] + n / 2) / n; };
      small.Set(x, y, 0xff000000u | mean(0) << 16 | mean(1) << 8 | mean(2));
    }
  }
  return small;
}

}  // namespace

gdi::Bitmap DrawPreview(const slidesaver::PackageSpec& spec) {
  const slidesaver::PackageHeader& h = spec.Settings;
  const int width = kPreviewWidth * kScale, height = kPreviewHeight * kScale;
  // The background as the reader builds it: the window's colour, then the
  // tiled picture or the gradient.
  gdi::Bitmap frame(width, height, gdi::PixelFromColor(h.GradientColor1));
  gdi::Canvas canvas(frame);
  if (spec.Background) {
    slidesaver::TileDraw(canvas, width, height, pictures::LoadPicture(spec.Background->Path));
  } else {
    slidesaver::GradientFill(canvas, slidesaver::GradientPainterStyle(h.GradientStyle), h.GradientColor1,
                             h.GradientColor2, gdi::Rect{0, 0, width, height});
  }
  if (!spec.Pictures.empty()) {
    const slidesaver::FitMode fit = slidesaver::FitModeOf(h.Stretch, h.Resize);
    pictures::PictureSize natural;
    const gdi::Bitmap picture =
        pictures::LoadPicture(spec.Pictures[0].Path, slidesaver::DecodeHint(fit, width, height), &natural);
    slidesaver::DrawFittedPicture(canvas, fit, picture, natural);
  }
  return Shrink(frame);
}

}  // namespace tools
