// The preview slidesaver-pack draws for a saver made without --preview.
#pragma once

#include "package/writer.h"
#include "raster/raster.h"

namespace tools {

// The size of the display settings' preview pane.
inline constexpr int kPreviewWidth = 152, kPreviewHeight = 112;

// The first picture of spec fitted over its background (tiled picture or
// gradient) as the slideshow would show it, shrunk to the pane; the
// background alone for a saver without pictures. Throws what the picture
// decoders throw.
raster::Bitmap DrawPreview(const slidesaver::PackageSpec& spec);

// The same first screen at width x height, unshrunk.
raster::Bitmap DrawFirstScreen(const slidesaver::PackageSpec& spec, int width, int height);

}  // namespace tools
