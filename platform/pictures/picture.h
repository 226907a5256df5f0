// Loading pictures from files or from their bytes in memory: "bmp", "ico"
// (its largest image), "gif" (first frame) and "png" through the system's
// image readers, "jpg", "jpeg", "jpe" and "jfif" through libjpeg (the imaging
// component on Windows), shown upright by their EXIF orientation, "wmf" and
// "emf" by playing their records at their natural size on white. A picture
// counts as decoded only when every row came from its data. Every picture may
// come from an untrusted package, so sizes are checked before anything is
// allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "raster/raster.h"

namespace pictures {

// The most pixels a picture may declare; larger ones are refused before
// decoding (8192 x 8192, a quarter of a gigabyte as a bitmap). A side may
// not exceed kMaxSide either, which keeps every later size computation far
// from overflowing an int.
inline constexpr std::int64_t kPixelBudget = 8192LL * 8192;
inline constexpr int kMaxSide = 32767;
// The most bytes a picture may take: a 32-bit bitmap of the whole budget,
// with room for its headers. Larger files and members are refused before
// they are read.
inline constexpr std::size_t kMaxPictureBytes = static_cast<std::size_t>(kPixelBudget) * 4 + (1u << 20);

// A picture that cannot be loaded: unreadable, damaged, too large, or of a
// kind we do not decode. what() says which.
struct PictureError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class PictureFormat { Unknown, Bmp, Ico, Gif, Jpeg, Png, Wmf, Emf };

// The decoder an extension selects, with or without its leading dot, in any
// case: "bmp", ".JPEG", ...
PictureFormat FormatOfExtension(std::string_view ext);

// The size the caller will show a picture at, at most. A JPEG is then decoded
// at the smallest of 1/8, 2/8, ... 7/8 of its size that still covers both
// sides, or with fitInside (the picture is fitted inside the hint keeping
// its proportions) one side; the other formats ignore it. 0 means "no hint"
// for that side.
struct SizeHint {
  int width = 0;
  int height = 0;
  bool fitInside = false;
};

// The size a picture has in its file, upright; a JPEG decoded at a reduced scale
// gives a smaller bitmap, and whoever fits it to the screen needs both.
struct PictureSize {
  int width = 0;
  int height = 0;
};

// Decodes a picture's bytes as format. Transparent pixels of ICO and GIF
// pictures are kept as the bitmap's mask. Throws PictureError. natural, when
// given, receives the picture's own size. The bytes are only read, and only
// during the call.
raster::Bitmap DecodePicture(std::span<const std::uint8_t> bytes, PictureFormat format, SizeHint hint = {},
                             PictureSize* natural = nullptr);

// Loads a picture file by its name's extension, as DecodePicture.
raster::Bitmap LoadPicture(const std::string& path, SizeHint hint = {}, PictureSize* natural = nullptr);

// Whether pictures of this format may be decoded on another thread while
// the program's toolkit is still starting: JPEG on Linux, whose decoder is
// libjpeg alone; not those that need the toolkit's readers, fonts or (on
// Windows) a COM apartment.
bool DecodesBeforeToolkit(PictureFormat format);

// Loads a file as a Windows bitmap whatever its name (the preview picture).
raster::Bitmap LoadBitmapFile(const std::string& path);

// Loads a file as the given format regardless of its name.
raster::Bitmap LoadPictureAs(const std::string& path, PictureFormat format, SizeHint hint = {},
                             PictureSize* natural = nullptr);

// The tools' inputs: the player's decoders where the extension names one,
// otherwise any picture the system's decoders read (Qt's on Linux: PNG,
// PPM, ...; the imaging component's on Windows), within the same budget.
raster::Bitmap LoadAnyImage(const std::string& path);

// A baseline JPEG file image of bmp (mask ignored); quality 1..100.
std::vector<unsigned char> EncodeJpeg(const raster::Bitmap& bmp, int quality);

}  // namespace pictures
