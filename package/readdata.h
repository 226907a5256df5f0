// The package reader as the saver window calls it: ReadData fills the loaded
// package state and the window, LoadPreviewImage fetches the preview, and
// ExtractMember puts one picture or melody into a temporary file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "package/layout.h"
#include "platform/gdi/gdi.h"
#include "platform/pictures/picture.h"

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

// What ReadData fills; one per process.
struct LoadedPackage {
  std::string ExePath;     // the file the package was read from
  PackageHeader Header;    // with ExeSize = S and the stored settings folded in
  PackageLayout Layout;    // where the blocks lie in ExePath
  TSCVarSizeInfo Texts;    // EffectSet replaced by the stored one, if any
  std::vector<MemberEntry> PictureTable;  // saver mode only
  std::vector<MemberEntry> MusicTable;    // saver mode only
  gdi::Bitmap Background;                 // saver mode only
  std::int32_t CurrentPicture = 0;
  std::int32_t CurrentMelody = 0;
};

// What the saver window lends the reader. The settings store, the panel and
// the window itself arrive later than the reader; until then, and in tests,
// these hooks stand in for them.
class ReaderHost {
 public:
  virtual ~ReaderHost() = default;

  // The running program's file (the saver).
  virtual std::string ExecutablePath();
  // Folds the user's stored settings over the package defaults. May throw
  // (a stored value of the wrong type), which fails the read.
  virtual void FoldStoredSettings(PackageHeader& /*header*/, TSCVarSizeInfo& /*texts*/) {}
  virtual void SetTimerInterval(int /*milliseconds*/) {}
  // Fills the configuration panel's controls from the effective values.
  virtual void FillPanel(const PackageHeader& /*header*/, const TSCVarSizeInfo& /*texts*/) {}
  // The application's title and the window's caption, UTF-8.
  virtual void SetTitle(const std::string& title) = 0;
  virtual std::string ApplicationTitle() = 0;
  virtual void ShowWebsiteButton(bool /*visible*/) {}
  virtual void SetWindowColor(gdi::COLORREF /*color*/) {}
  // The window's client area; in saver mode the whole screen.
  virtual gdi::Rect ClientRect() = 0;
  // A modal box with the error icon and one OK button.
  virtual void ShowErrorBox(const std::string& caption, const std::string& text) = 0;
  // Asks the application to end once control returns to its message loop.
  virtual void Terminate() = 0;
  // Why a read failed, for whoever debugs it; the user sees only the box.
  virtual void ReadFailed(const std::string& reason);
};

// Reads the package at the end of host.ExecutablePath() into loaded, folds in
// the stored settings, sets up the window and, unless ConfigMode, reads both
// member tables and builds Background. Logs each step. On any failure shows
// the error box, asks the application to end and returns false. A failure to
// open the file at all is not caught: it leaves as shell::FileError.
bool ReadData(bool ConfigMode, LoadedPackage& loaded, ReaderHost& host);

// The package's preview picture, copied to "SSIMG.BMP" in the temporary
// directory, read as a bitmap and deleted again; nullopt when the file has no
// package, no preview, or a preview that cannot be read, so the window shows
// its own colour. A failure to open the file is not caught.
std::optional<gdi::Bitmap> LoadPreviewImage(const std::string& exePath);

// Copies a picture or melody into destPath. Throws PackageError when the
// entry's range leaves the package or its Ext could not be part of a file
// name, shell::FileError when copying fails.
void CopyMember(const std::string& exePath, const PackageLayout& layout, const MemberEntry& entry,
                MemberKind kind, const std::string& destPath);

// Copies a member to TempDirectory() + stem + Ext (stem such as "SSIMG") and
// returns that path. Throws as CopyMember; the caller deletes the file when
// done with it.
std::string ExtractMember(const LoadedPackage& loaded, const MemberEntry& entry, MemberKind kind,
                          const std::string& stem);

// A picture member loaded the way the slideshow loads one: copied to
// TempDirectory() + stem + Ext, decoded by that extension, and deleted again
// whether or not it decoded. Throws PackageError, shell::FileError or
// pictures::PictureError; the caller skips the member.
gdi::Bitmap LoadMemberPicture(const LoadedPackage& loaded, const MemberEntry& entry, const std::string& stem,
                              pictures::SizeHint hint = {}, pictures::PictureSize* natural = nullptr);

}  // namespace slidesaver
