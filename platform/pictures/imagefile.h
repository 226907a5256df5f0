// Writing bitmaps to image files: PNG, BMP (24-bit), binary PPM, JPEG and ICO.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

namespace pictures {

// Chooses the format by the file name's extension (.png, .bmp, .ppm, .jpg,
// .jpeg, .ico, any case); an icon keeps the bitmap's mask as transparency.
// Returns false and sets *error when the format is unknown or the file
// cannot be written; a failed write leaves no partial file behind.
bool SaveImageFile(const gdi::Bitmap& bmp, const std::string& path, std::string* error);

// A bottom-up 24-bit BMP file image, as the platform's own bitmaps are stored.
std::vector<unsigned char> EncodeBmp(const gdi::Bitmap& bmp);

}  // namespace pictures
