// What we find out about a picture file before a decoder sees it: what it
// looks like, whether its data can fill every row it declares, and which
// image of an icon to show. Reads the file in small pieces and allocates
// nothing in proportion to the picture, so a tiny file that declares a huge
// picture is refused at the price of reading it. Internal to
// platform/pictures.
#pragma once

#include <cstdint>
#include <string>

#include "platform/pictures/picture.h"

namespace pictures {

// Throws PictureError when a picture of w x h is beyond kPixelBudget or
// kMaxSide.
void CheckBudget(std::int64_t w, std::int64_t h);

// Whether the extension of path names a format LoadPicture decodes.
bool HasPictureExtension(const std::string& path);

// The format a file's first bytes mark it as; Unknown when none.
PictureFormat SniffFormat(const std::string& path);

// "PNG", "JPEG", ...: for messages.
const char* FormatName(PictureFormat format);

// Throws PictureError when the file is another format than expected ("a PNG
// file named .bmp") or none we know.
void CheckLooksLike(const std::string& path, PictureFormat expected);

// Throw PictureError when the declared size is beyond the budget or the data
// ends before the last row; the message names the row.
void PrecheckGif(const std::string& path);
// Only the frame header's size, for decoders that allocate the whole
// picture before they look at its data.
void PrecheckJpeg(const std::string& path);

// The EXIF orientation, 1 to 8, of a JPEG's APP1 segment (its data after the
// marker and length, starting "Exif\0\0"); 0 when the segment holds none.
// Every offset comes from the file and is checked against the segment.
int ExifOrientationOf(const unsigned char* segment, std::size_t size);
// The same from the first APP1 segment of a JPEG file that has one before
// its picture data; 1 (as stored) when there is none or it cannot be read.
int JpegExifOrientation(const std::string& path);
void PrecheckBmp(const std::string& path);
// A PNG's chunks must all lie inside the file and end with IEND; its rows
// are compressed together, so no row can be named.
void PrecheckPng(const std::string& path);

// The index of an icon file's largest image (ties: the most colours), its
// size checked against the budget. Throws PictureError for a damaged
// directory.
int BestIconImage(const std::string& path);

}  // namespace pictures
