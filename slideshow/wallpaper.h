// F2's wallpaper export: the picture on screen written as a Windows bitmap
// into the data directory and entered as the wallpaper in the user's
// desktop settings, centred or stretched, and then handed to the desktop.
#pragma once

#include <functional>
#include <string>

#include "package/readdata.h"
#include "platform/registry/registry.h"

namespace slidesaver {

// What F2 writes on the picture before it exports it.
inline constexpr const char kWallpaperText[] = "将此图片设为墙纸";
inline constexpr int kWallpaperTextX = 100;
inline constexpr int kWallpaperTextY = 200;
inline constexpr const char kWallpaperFileName[] = "Screen Saver Wallpaper.bmp";

// The mode WriteWallpaperSettings takes.
inline constexpr int kWallpaperCentred = 1;
inline constexpr int kWallpaperStretched = 2;

// Puts the bitmap at path on the running desktop, centred or stretched.
// Empty: the settings are written and nothing else is told.
using WallpaperApplier = std::function<void(const std::string& path, bool stretched)>;

// "Control Panel\Desktop", where the desktop settings live.
registry::KeyPath DesktopKeyPath();

// WindowsDirectory() + "/Screen Saver Wallpaper.bmp".
std::string WallpaperPath();

// Makes the wallpaper bitmap of entry's bytes in the package: a BMP byte for
// byte, anything else decoded at its own size and written as a 24-bit
// bitmap. The bitmap replaces the old one only once it is complete. Returns its path; throws PackageError,
// shell::FileError or pictures::PictureError.
std::string ExportWallpaperBitmap(const LoadedPackage& package, const MemberEntry& entry);

// Writes "Wallpaper" = path, "TileWallpaper" = "0", "WallpaperStyle" = "0"
// (mode 1) or "2" (mode 2), "WallpaperOriginX" = "0", "WallpaperOriginY" =
// "0" as strings under DesktopKeyPath(), creating it, in that order; then
// tells the desktop through apply. Throws RegistryError when they cannot be
// stored (nothing is applied then).
void WriteWallpaperSettings(registry::Registry* store, const std::string& path, int mode,
                            const WallpaperApplier& apply);

}  // namespace slidesaver
