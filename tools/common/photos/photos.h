// Photos as phones, cameras, scanners and the web write them (HEIC/HEIF,
// WebP, AVIF, TIFF), converted when a saver is made into a picture the
// package already holds, so that every player shows it: a JPEG at quality
// 92 when the picture is opaque, a PNG when it has transparency. Decoded by
// the field's libraries (libheif, libwebp, libavif, libtiff); the players
// never see these formats. Linux only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pictures/picture.h"
#include "raster/raster.h"

namespace photos {

enum class PhotoFormat { None, Heif, Webp, Avif, Tiff };

// The format an extension names, with or without its dot, in any case:
// .heic .heif .webp .avif .tif .tiff.
PhotoFormat PhotoFormatOf(std::string_view ext);
inline bool IsPhotoExtension(std::string_view ext) { return PhotoFormatOf(ext) != PhotoFormat::None; }
// For messages and file dialogs.
inline constexpr const char* kPhotoExtensions = ".heic .heif .webp .avif .tif .tiff";

// The most pixels a photo may declare in its header to be decoded at all
// (a decompression bomb is refused before any pixel is); four times what a
// player shows, so that a camera's 100-megapixel picture is scaled down
// rather than refused. A side may not exceed pictures::kMaxSide.
inline constexpr std::int64_t kDecodeBudget = 4 * pictures::kPixelBudget;

// A photo upright (its own rotation and mirroring applied, else its EXIF
// orientation) at 8 bits a channel: the pixel's top byte is its alpha.
struct Photo {
  raster::Bitmap Pixels;
  bool Transparent = false;  // some pixel is not fully opaque
};

// Decodes a photo file image of the given format. Throws
// pictures::PictureError with the library's reason.
Photo DecodePhoto(std::span<const std::uint8_t> bytes, PhotoFormat format);
// The same from a file, the format by its extension.
Photo LoadPhoto(const std::string& path);

// A photo as the package stores it.
struct Converted {
  std::vector<unsigned char> Bytes;     // the JPEG or PNG file image
  std::string Extension;                // ".jpg" or ".png"
  int Width = 0, Height = 0;            // as stored, upright
  int PhotoWidth = 0, PhotoHeight = 0;  // upright, before any scaling
  bool Scaled() const { return Width != PhotoWidth || Height != PhotoHeight; }
};

// Upright, scaled down to the players' pixel budget when larger, encoded.
Converted Convert(const Photo& photo);
// Decodes and converts a file, the format by its extension. Throws
// pictures::PictureError.
Converted ConvertPhoto(const std::string& path);

// The line that says what became of a file: "IMG_0001.HEIC → IMG_0001.jpg,
// 4032x3024", and why the size changed when it did.
std::string ConversionLine(const std::string& path, const Converted& converted);

}  // namespace photos
