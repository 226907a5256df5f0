#include "slideshow/wallpaper.h"

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "package/files.h"
#include "platform/pictures/imagefile.h"
#include "platform/pictures/picture.h"
#include "platform/shell/files.h"

namespace slidesaver {
namespace {

bool IsBmpExtension(std::string_view ext) {
  if (ext.size() != 4) return false;
  std::string lower(ext);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower == ".bmp";
}

// The desktop may read the wallpaper at any moment: a new one is written
// beside it and renamed over it, never written in place.
void ReplaceFile(const std::string& staged, const std::string& target) {
  if (!shell::RenameOver(staged, target)) {
    const int error = errno;
    shell::RemoveFile(staged);
    throw shell::FileError(error, "cannot replace " + target);
  }
}

}  // namespace

registry::KeyPath DesktopKeyPath() { return {"Control Panel", "Desktop"}; }

std::string WallpaperPath() { return WindowsDirectory() + "/" + kWallpaperFileName; }

std::string ExportWallpaperBitmap(const LoadedPackage& package, const MemberEntry& entry) {
  std::vector<std::uint8_t> bytes = ReadMemberPicture(package.ExePath, package.Layout, entry);
  const std::string ext = ExtString(entry.Ext);
  // A bitmap is written as the package holds it; any other picture is
  // decoded at its own size (no hint, so a JPEG is decoded whole).
  if (!IsBmpExtension(ext)) {
    const raster::Bitmap decoded = pictures::DecodePicture(bytes, pictures::FormatOfExtension(ext));
    raster::Bitmap bitmap(decoded.Width(), decoded.Height());
    raster::Canvas(bitmap).Draw(0, 0, decoded);
    bytes = pictures::EncodeBmp(bitmap);
  }
  const std::string target = WallpaperPath();
  const std::string staged = target + ".new";
  shell::File out = shell::File::CreateNoFollow(staged);
  try {
    out.Write(bytes.data(), bytes.size());
    out.Close();
  } catch (...) {
    shell::RemoveFile(staged);
    throw;
  }
  ReplaceFile(staged, target);
  return target;
}

void WriteWallpaperSettings(registry::Registry* store, const std::string& path, int mode,
                            const WallpaperApplier& apply) {
  if (store == nullptr) throw registry::RegistryError("there is no settings store for the wallpaper");
  const std::unique_ptr<registry::RegistryKey> key = store->OpenKey(DesktopKeyPath(), true);
  key->WriteString("Wallpaper", path);
  key->WriteString("TileWallpaper", "0");
  key->WriteString("WallpaperStyle", mode == kWallpaperStretched ? "2" : "0");
  key->WriteString("WallpaperOriginX", "0");
  key->WriteString("WallpaperOriginY", "0");
  key->CloseKey();
  if (apply) apply(path, mode == kWallpaperStretched);
}

}  // namespace slidesaver
