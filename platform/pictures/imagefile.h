// Writing bitmaps to image files: PNG, BMP (24-bit), binary PPM, JPEG, GIF and ICO.
#pragma once

#include <string>
#include <vector>

#include "raster/raster.h"

namespace pictures {

// Chooses the format by the file name's extension (.png, .bmp, .ppm, .jpg,
// .jpeg, .gif, .ico, any case); an icon or a GIF keeps the bitmap's mask as
// transparency.
// Returns false and sets *error when the format is unknown or the file
// cannot be written; a failed write leaves no partial file behind.
bool SaveImageFile(const raster::Bitmap& bmp, const std::string& path, std::string* error);

// A bottom-up 24-bit BMP file image, as the platform's own bitmaps are stored.
std::vector<unsigned char> EncodeBmp(const raster::Bitmap& bmp);

// A single-image GIF89a file image with an exact palette: the bitmap may hold
// at most 256 colours, 255 when it has a mask (masked-out pixels take the
// transparent index). Throws PictureError otherwise; no colour is ever
// approximated.
std::vector<unsigned char> EncodeGif(const raster::Bitmap& bmp);

// The two formats each system encodes with its own means (Qt on Linux; the
// imaging component and our own icon writer on Windows), for SaveImageFile:
// a PNG of the bitmap's colours, and a one-image icon (at most 256x256) that
// keeps the mask as transparency. Throw PictureError.
std::vector<unsigned char> EncodePng(const raster::Bitmap& bmp);
std::vector<unsigned char> EncodeIco(const raster::Bitmap& bmp);
// A PNG that keeps each pixel's alpha (the top byte of its value), for the
// tools' photo conversion on Linux.
std::vector<unsigned char> EncodePngWithAlpha(const raster::Bitmap& bmp);

}  // namespace pictures
