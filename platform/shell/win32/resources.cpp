/*
 * Reads version details, raw resources and icons out of another program's file on Windows.
 * ReadProgramVersion goes through the version-info functions on the path itself.
 * ReadProgramResource and DrawProgramIcon load the file as data through ResourceModule, which
 * frees it when the call returns. Each of them reports failure with an empty result or nullopt,
 * not an exception.
 */
#include "platform/shell/resources.h"

#include "platform/shell/win32/winapi.h"
#include "platform/shell/win32/wide.h"

namespace shell {
namespace {

// A program's file loaded for its resources only.
class ResourceModule {
 public:
  // The file is mapped as data and as an image resource, so none of its code runs. A failed load
  // leaves module_ null, and every caller checks that through Get().
  explicit ResourceModule(const std::string& path)
      : module_(LoadLibraryExW(win32::Widen(path).c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  ~ResourceModule() {
    if (module_) FreeLibrary(module_);
  }
  // Copying is removed so that the one module is freed exactly once.
  ResourceModule(const ResourceModule&) = delete;
  ResourceModule& operator=(const ResourceModule&) = delete;
  HMODULE Get() const { return module_; }

 private:
  HMODULE module_;
};

// Only the string block named 040904B0 is searched. A file that keeps its strings under another
// block gets "(missing)" for every name, and so does an empty value.
std::string StringValue(std::vector<char>& info, const std::wstring& name) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring path = L"\\StringFileInfo\\040904B0\\" + name;
  if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0) return "(missing)";
  // The value is read up to its terminating null, as a UTF-16 string.
  return win32::Narrow(static_cast<const wchar_t*>(value));
}

}  // namespace

std::optional<ProgramVersion> ReadProgramVersion(const std::string& path) {
  const std::wstring file = win32::Widen(path);
  DWORD handle = 0;
  // A size of 0 means the file has no version resource or could not be read. The handle output is
  // not used.
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
  if (size == 0) return std::nullopt;
  std::vector<char> info(size);
  if (!GetFileVersionInfoW(file.c_str(), 0, size, info.data())) return std::nullopt;
  void* value = nullptr;
  UINT length = 0;
  // The root block is cast to VS_FIXEDFILEINFO only when its length is exactly that structure's
  // size.
  if (!VerQueryValueW(info.data(), L"\\", &value, &length) || length != sizeof(VS_FIXEDFILEINFO)) {
    return std::nullopt;
  }
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  ProgramVersion v;
  v.signature = fixed->dwSignature;
  v.fileVersionHigh = fixed->dwFileVersionMS;
  v.fileVersionLow = fixed->dwFileVersionLS;
  v.productVersionHigh = fixed->dwProductVersionMS;
  // This is true only for VFT_APP, so a library or driver file reports false.
  v.application = fixed->dwFileType == VFT_APP;
  v.fileVersion = StringValue(info, L"FileVersion");
  v.originalFilename = StringValue(info, L"OriginalFilename");
  v.productName = StringValue(info, L"ProductName");
  return v;
}

std::string ReadProgramResource(const std::string& path, int type, int id) {
  const ResourceModule module(path);
  if (!module.Get()) return {};
  // FindResourceW takes the name before the type, and both are integer IDs made with
  // MAKEINTRESOURCEW.
  const HRSRC found = FindResourceW(module.Get(), MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(type));
  if (!found) return {};
  const HGLOBAL loaded = LoadResource(module.Get(), found);
  const auto* data = static_cast<const char*>(LockResource(loaded));
  // The bytes are copied into the string because the resource memory belongs to the module, which
  // is freed when module goes out of scope at return.
  return data ? std::string(data, SizeofResource(module.Get(), found)) : std::string();
}

// Returns the size by size icon as 32-bit pixels, top row first. An empty vector means the module,
// the icon or the pixel read failed.
std::vector<std::uint32_t> DrawProgramIcon(const std::string& path, int id, int size) {
  const ResourceModule module(path);
  if (!module.Get()) return {};
  const auto icon =
      static_cast<HICON>(LoadImageW(module.Get(), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0));
  if (!icon) return {};
  ICONINFO parts{};
  GetIconInfo(icon, &parts);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size * size));
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = size;
  format.bmiHeader.biHeight = -size;  // top row first
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  const HDC screen = GetDC(nullptr);
  // This returns the number of rows it copied. The colour bitmap is converted into the 32-bit
  // format described above.
  const int rows =
      GetDIBits(screen, parts.hbmColor, 0, static_cast<UINT>(size), pixels.data(), &format, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  // GetIconInfo hands over its own bitmaps, so they are deleted here whether or not the read
  // succeeded.
  if (parts.hbmColor) DeleteObject(parts.hbmColor);
  if (parts.hbmMask) DeleteObject(parts.hbmMask);
  DestroyIcon(icon);
  // Fewer rows than asked for would leave part of the picture unwritten, so nothing is returned.
  if (rows != size) return {};
  return pixels;
}

}  // namespace shell
