// Contact sheets: labelled pictures in a grid under a title, written as PNG,
// for people who would rather look than read numbers.
#pragma once

#include <string>
#include <vector>

#include "raster/raster.h"

namespace pictures {

struct SheetPanel {
  raster::Bitmap image;
  std::string label;  // UTF-8
};

struct ContactSheet {
  std::string title;    // UTF-8; Chinese captions need the CJK font
  std::string details;  // a smaller second line
  std::vector<SheetPanel> panels;
  int thumbWidth = 300;  // each panel is scaled to this size
  int thumbHeight = 225;
  int columns = 4;
};

// Draws the sheet and writes it to path as PNG; throws std::runtime_error
// when the file cannot be written. Needs no display.
void WriteContactSheet(const ContactSheet& sheet, const std::string& path);

}  // namespace pictures
