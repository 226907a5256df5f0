// Where the program keeps its files on Windows: the system's own places,
// the ones the player was made for, where the user may write there.
#include "platform/shell/dirs.h"

#include "platform/shell/win32/winapi.h"
// after windows.h, which it builds on
#include <shlobj.h>

#include <cerrno>
#include <vector>

#include "platform/shell/files.h"
#include "platform/shell/win32/wide.h"

namespace shell {

namespace {

std::wstring WithoutTrailingSlash(std::wstring dir) {
  while (dir.size() > 3 && (dir.back() == L'\\' || dir.back() == L'/')) dir.pop_back();
  return dir;
}

// Whether we may create files in dir: a probe file that goes with its handle.
bool Writable(const std::wstring& dir) {
  const std::wstring probe = WithoutTrailingSlash(dir) + L"\\slidesaver-probe.tmp";
  const HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

// The user's own application data folder, made when missing.
std::wstring UserDataDirectory() {
  wchar_t path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path))) {
    throw FileError(ENOENT, "cannot find the user's application data folder");
  }
  const std::wstring dir = WithoutTrailingSlash(path) + L"\\slidesaver";
  CreateDirectoryW(dir.c_str(), nullptr);
  return dir;
}

std::wstring SystemWindowsDirectory() {
  wchar_t path[MAX_PATH] = {};
  const UINT n = GetWindowsDirectoryW(path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return WithoutTrailingSlash(path);
}

}  // namespace

bool MakeDirectories(const std::string& dir, unsigned mode) {
  (void)mode;  // a new folder inherits the rights of its parent
  std::wstring path = WithoutTrailingSlash(win32::Widen(dir));
  const auto isDirectory = [](const std::wstring& p) {
    const DWORD attributes = GetFileAttributesW(p.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  };
  if (path.empty() || isDirectory(path)) return !path.empty();
  const auto slash = path.find_last_of(L"\\/");
  if (slash != std::wstring::npos && slash > 0) MakeDirectories(win32::Narrow(path.substr(0, slash)), mode);
  return CreateDirectoryW(path.c_str(), nullptr) || isDirectory(path);
}

std::string_view PathSeparators() { return "/\\"; }

char SearchPathSeparator() { return ';'; }

std::string SaverFileName(const std::string& name) { return name + ".scr"; }

std::string ParentDirectory(const std::string& path) {
  const auto separator = path.find_last_of("/\\");
  return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

// The user's temporary folder, which Windows keeps per user and closed to
// others.
std::string TempDirectory() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH + 1, path);
  if (n == 0 || n > MAX_PATH) throw FileError(ENOENT, "cannot find the temporary folder");
  std::wstring dir(path, n);
  CreateDirectoryW(dir.c_str(), nullptr);
  if (dir.back() != L'\\') dir += L'\\';
  return win32::Narrow(dir);
}

// The Windows folder, where the wallpaper goes; since Windows Vista only
// administrators may write there, so an ordinary user's saver falls back to
// the user's application data folder.
std::string WindowsDirectory() {
  const std::wstring windows = SystemWindowsDirectory();
  if (!windows.empty() && Writable(windows)) return win32::Narrow(windows);
  return win32::Narrow(UserDataDirectory());
}

// "C:\errors.log" where the root of the system drive takes it,
// otherwise beside the user's data.
std::string LogFilePath() {
  const std::wstring windows = SystemWindowsDirectory();
  if (windows.size() >= 3) {
    const std::wstring root = windows.substr(0, 3);
    if (Writable(root)) return win32::Narrow(root + L"errors.log");
  }
  return win32::Narrow(UserDataDirectory() + L"\\errors.log");
}

std::string ExecutablePath() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) throw FileError(ENOENT, "cannot find the program's own file");
    if (n < path.size()) return win32::Narrow(std::wstring(path.data(), n));
    path.resize(path.size() * 2);
  }
}

}  // namespace shell
