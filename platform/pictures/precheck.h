// What we find out about a picture's bytes before a decoder sees them: what
// they look like, whether their data can fill every row they declare, and
// which image of an icon to show. Allocates nothing in proportion to the
// picture, so a few bytes that declare a huge picture are refused before any
// decoder allocates it. Internal to platform/pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/pictures/picture.h"

namespace pictures {

// The whole file, read for a decoder; a file of more than maxBytes is
// refused before it is read. Throws PictureError.
std::vector<std::uint8_t> ReadPictureFile(const std::string& path, std::size_t maxBytes);

// Throws PictureError when a picture of w x h is beyond kPixelBudget or
// kMaxSide.
void CheckBudget(std::int64_t w, std::int64_t h);

// Whether the extension of path names a format LoadPicture decodes.
bool HasPictureExtension(const std::string& path);

// The format the first bytes mark a picture as; Unknown when none.
PictureFormat SniffFormat(std::span<const std::uint8_t> bytes);

// "PNG", "JPEG", ...: for messages.
const char* FormatName(PictureFormat format);

// Throws PictureError when the bytes are another format than expected ("a
// PNG file named .bmp") or none we know.
void CheckLooksLike(std::span<const std::uint8_t> bytes, PictureFormat expected);

// Throw PictureError when the declared size is beyond the budget or the data
// ends before the last row; the message names the row.
void PrecheckGif(std::span<const std::uint8_t> bytes);
// Only the frame header's size, for decoders that allocate the whole
// picture before they look at its data.
void PrecheckJpeg(std::span<const std::uint8_t> bytes);

// The EXIF orientation, 1 to 8, of a JPEG's APP1 segment (its data after the
// marker and length, starting "Exif\0\0"); 0 when the segment holds none.
// Every offset comes from the picture and is checked against the segment.
int ExifOrientationOf(const unsigned char* segment, std::size_t size);
// The same from the first APP1 segment of a JPEG that has one before its
// picture data; 1 (as stored) when there is none or it cannot be read.
int JpegExifOrientation(std::span<const std::uint8_t> bytes);
void PrecheckBmp(std::span<const std::uint8_t> bytes);
// A PNG's chunks must all lie inside its bytes and end with IEND; its rows
// are compressed together, so no row can be named.
void PrecheckPng(std::span<const std::uint8_t> bytes);

// The index of an icon's largest image (ties: the most colours), its size
// checked against the budget. Throws PictureError for a damaged directory.
int BestIconImage(std::span<const std::uint8_t> bytes);

}  // namespace pictures
