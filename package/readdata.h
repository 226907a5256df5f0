// The package reader as the player's modes call it: ReadData returns the
// loaded package state, LoadPreviewImage fetches the preview,
// LoadMemberPicture decodes a picture from its bytes in memory, and
// ExtractMember puts a melody into a temporary file for the media player.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "package/layout.h"
#include "platform/pictures/picture.h"
#include "raster/raster.h"

namespace slidesaver {

// The application's title before a package has named it.
inline constexpr const char kStartupTitle[] = "Screen Saver";

// The reader's one error message, UTF-8, lines separated by CR LF.
inline constexpr const char kReadErrorText[] =
    "屏幕保护程序因为以下原因而无法正常运行:\r\n"
    "\r\n"
    "* 这个文件已经损坏了\r\n"
    "* 你的就出现资源越界问题\r\n"
    "* Windows 错误";

// What ReadData returns; one per process.
struct LoadedPackage {
  std::string ExePath;                    // the file the package was read from
  PackageHeader Header;                   // with ExeSize = S and the stored settings folded in
  PackageLayout Layout;                   // where the blocks lie in ExePath
  PackageTexts Texts;                   // EffectSet replaced by the stored one, if any
  std::vector<MemberEntry> PictureTable;  // saver mode only
  std::vector<MemberEntry> MusicTable;    // saver mode only
  raster::Bitmap Background;                 // saver mode only
  std::int32_t CurrentPicture = 0;
  std::int32_t CurrentMelody = 0;
};

// What the reader needs to know.
struct ReadRequest {
  // The file the package is read from: the running saver, or the one
  // "--package" named.
  std::string ExePath;
  // Folds the user's stored settings over the package defaults. It may throw
  // (a stored value of the wrong type), which fails the read. Empty: the
  // package's defaults stand.
  std::function<void(PackageHeader&, PackageTexts&)> FoldStoredSettings;
  // The size of the window the background fills; in saver mode the screen.
  int Width = 0;
  int Height = 0;
  // Configuration mode reads the header and the texts only.
  bool ConfigMode = false;
};

// The header and the texts as the program uses them: the stored settings
// folded in and every value made usable.
struct SettledPackage {
  PackageHeader Header;
  PackageTexts Texts;
};

// A package that cannot be read. what() says why, for whoever debugs it;
// the user sees only the error box.
class ReadError : public std::runtime_error {
 public:
  ReadError(const std::string& reason, std::optional<SettledPackage> settled)
      : std::runtime_error(reason), Settled(std::move(settled)) {}
  // Set when the read failed after the settings were settled: the window
  // shows them as after a read that succeeds, and its error box carries
  // the package's title.
  std::optional<SettledPackage> Settled;
};

// Reads the package at the end of request.ExePath, folds in the stored
// settings and, unless ConfigMode, reads both member tables and builds
// Background. Logs each step. Throws ReadError on any failure, with the
// file closed. A failure to open the file at all is not caught: it leaves
// as shell::FileError.
LoadedPackage ReadData(const ReadRequest& request);

// The background at width x height: the package's background picture tiled
// from the top left, or its gradient. Throws as ReadData's background step.
raster::Bitmap BuildBackground(const LoadedPackage& loaded, int width, int height);

// The package's preview picture, decoded as a bitmap from its bytes; nullopt
// when the file has no package, no preview, or a preview that cannot be
// read, so the window shows its own colour. A failure to open the file is
// not caught.
std::optional<raster::Bitmap> LoadPreviewImage(const std::string& exePath);

// Copies a picture or melody into destPath. Throws PackageError when the
// entry's range leaves the package or its Ext could not be part of a file
// name, shell::FileError when copying fails.
void CopyMember(const std::string& exePath, const PackageLayout& layout, const MemberEntry& entry,
                MemberKind kind, const std::string& destPath);

// Copies a member to TempDirectory() + stem + Ext (stem such as "SSSND") and
// returns that path, for a melody: the media player opens files. Throws as
// CopyMember; the caller deletes the file when done with it.
std::string ExtractMember(const LoadedPackage& loaded, const MemberEntry& entry, MemberKind kind,
                          const std::string& stem);

// size bytes of exePath from offset, read into memory for a decoder; nothing
// is written. Throws pictures::PictureError when size is beyond
// kMaxPictureBytes (before anything is allocated), PackageError for a
// negative range, shell::FileError when reading fails or the file is
// shorter.
std::vector<std::uint8_t> ReadPictureBytes(const std::string& exePath, std::int64_t offset,
                                           std::int64_t size);

// A picture member's bytes, as ReadPictureBytes reads them. Throws
// PackageError when the entry's range leaves the package or its Ext could
// not be part of a file name, else as ReadPictureBytes.
std::vector<std::uint8_t> ReadMemberPicture(const std::string& exePath, const PackageLayout& layout,
                                            const MemberEntry& entry);

// A picture member loaded the way the slideshow loads one: its bytes read as
// ReadMemberPicture reads them and decoded by its Ext. Throws as
// ReadMemberPicture and pictures::PictureError; the caller skips the member.
raster::Bitmap LoadMemberPicture(const LoadedPackage& loaded, const MemberEntry& entry,
                                 pictures::SizeHint hint = {}, pictures::PictureSize* natural = nullptr);

}  // namespace slidesaver
