// What every system's picture loading shares: the decoder an extension
// selects, and loading a file by its name: its bytes read whole, then
// decoded as any picture's bytes are.
#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <vector>

#include "platform/pictures/picture.h"
#include "platform/pictures/precheck.h"

namespace pictures {

namespace {

struct ExtensionFormat {
  const char* ext;
  PictureFormat format;
};
constexpr std::array<ExtensionFormat, 10> kFormats = {{
    {"bmp", PictureFormat::Bmp},
    {"ico", PictureFormat::Ico},
    {"gif", PictureFormat::Gif},
    {"jpg", PictureFormat::Jpeg},
    {"jpeg", PictureFormat::Jpeg},
    {"jpe", PictureFormat::Jpeg},
    {"jfif", PictureFormat::Jpeg},
    {"png", PictureFormat::Png},
    {"wmf", PictureFormat::Wmf},
    {"emf", PictureFormat::Emf},
}};

// The part of the file name after its last dot; nullopt without one.
std::optional<std::string_view> ExtensionOf(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  const auto dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
  return std::string_view(path).substr(dot + 1);
}

}  // namespace

PictureFormat FormatOfExtension(std::string_view ext) {
  if (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
  for (const ExtensionFormat& f : kFormats) {
    const std::string_view name = f.ext;
    if (name.size() == ext.size() && std::equal(name.begin(), name.end(), ext.begin(), [](char a, char b) {
          return a == std::tolower(static_cast<unsigned char>(b));
        })) {
      return f.format;
    }
  }
  return PictureFormat::Unknown;
}

raster::Bitmap LoadPicture(const std::string& path, SizeHint hint, PictureSize* natural) {
  const auto ext = ExtensionOf(path);
  if (!ext) throw PictureError("no decoder for a file without an extension");
  return LoadPictureAs(path, FormatOfExtension(*ext), hint, natural);
}

raster::Bitmap LoadPictureAs(const std::string& path, PictureFormat format, SizeHint hint,
                             PictureSize* natural) {
  return DecodePicture(ReadPictureFile(path, kMaxPictureBytes), format, hint, natural);
}

raster::Bitmap LoadBitmapFile(const std::string& path) { return LoadPictureAs(path, PictureFormat::Bmp); }

bool HasPictureExtension(const std::string& path) {
  const auto ext = ExtensionOf(path);
  return ext && FormatOfExtension(*ext) != PictureFormat::Unknown;
}

}  // namespace pictures
