// Files on Windows. File keeps a C runtime descriptor, as on Linux, made
// from the system handle, so files.h stays the same; reads at an offset and
// the checks go to the handle itself.
#include "platform/shell/files.h"

#include <fcntl.h>
#include <io.h>
#include "platform/shell/win32/winapi.h"

#include <cerrno>

#include "platform/shell/win32/wide.h"

namespace shell {

namespace {

// Maps a Windows error code to the errno value that FileError carries, so callers see the same
// kind of number as from the C library. Any code not listed becomes EIO.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    default: return EIO;
  }
}

// Being noreturn lets callers end a branch with this call. The message is the action, a space,
// then the path, for example "cannot read data.pak".
[[noreturn]] void Fail(int err, const std::string& action, const std::string& path) {
  throw FileError(err, action + " " + path);
}

// The error code is read once, before the message is built, and serves both the errno value and
// the system's text.
[[noreturn]] void FailLast(const std::string& action, const std::string& path) {
  const DWORD error = GetLastError();
  throw FileError(ErrnoOf(error), action + " " + path + " (" + win32::SystemMessage(error) + ")");
}

// The handle behind the descriptor. It is never closed on its own, because _close closes it.
HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

}  // namespace

// Reparse points (symbolic links, junctions) are opened as themselves and
// refused, so a link planted where a temporary file is expected is not
// followed; devices, pipes and directories are refused too.
File File::Open(const std::string& path, int flags, const char* action) {
  // O_RDONLY is zero, so a mode with neither write flag means read.
  const bool write = (flags & (O_WRONLY | O_RDWR)) != 0;
  // Append mode gets only FILE_APPEND_DATA, so each write lands at the current end of the file.
  const DWORD access = write ? ((flags & O_APPEND) ? FILE_APPEND_DATA : GENERIC_WRITE) : GENERIC_READ;
  // Reading needs an existing file. Writing with O_TRUNC creates or empties the file; otherwise an
  // existing file is kept and a missing one is created. O_CREAT itself is not consulted.
  const DWORD disposition = !write ? OPEN_EXISTING : (flags & O_TRUNC) ? CREATE_ALWAYS : OPEN_ALWAYS;
  const HANDLE h =
      CreateFileW(win32::Widen(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                  disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) FailLast(action, path);
  BY_HANDLE_FILE_INFORMATION info{};
  // Pipes, consoles and character devices fail the disk-type test. Because of the short circuit,
  // info is filled only for disk files.
  const bool known = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info);
  if (!known || (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
    CloseHandle(h);
    Fail(EINVAL, std::string(action) + " (not a regular file)", path);
  }
  // From here the descriptor owns the handle. While fd is negative it does not, so the handle is
  // closed by hand below.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), (write ? 0 : _O_RDONLY) | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    Fail(EMFILE, action, path);
  }
  return File(fd, path);
}

// The other File is left with -1, so its destructor closes nothing. The self-check stops the
// descriptor from being closed and then kept.
File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) _close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

// Errors from closing are dropped here; Close reports them.
File::~File() {
  if (fd_ >= 0) _close(fd_);
}

File File::OpenRead(const std::string& path) { return Open(path, O_RDONLY, "cannot open"); }

File File::CreateNoFollow(const std::string& path) {
  return Open(path, O_WRONLY | O_CREAT | O_TRUNC, "cannot create");
}

File File::OpenAppend(const std::string& path) {
  return Open(path, O_WRONLY | O_CREAT | O_APPEND, "cannot open");
}

std::int64_t File::Size() const {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(HandleOf(fd_), &size)) FailLast("cannot read the size of", path_);
  return size.QuadPart;
}

// Reads exactly n bytes starting at offset. Each call names its position in the OVERLAPPED
// structure instead of relying on a current position, and a short read throws.
void File::ReadAt(std::int64_t offset, void* buffer, std::size_t n) const {
  auto* p = static_cast<unsigned char*>(buffer);
  if (offset < 0) Fail(EINVAL, "cannot read", path_);
  while (n > 0) {
    OVERLAPPED at{};
    // The 64-bit offset is split into two halves; for example 0x100000010 gives Offset 0x10 and
    // OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset & 0xffffffff);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    // Each request is capped at 0x40000000 bytes so it fits a DWORD; a 3 GiB read takes three
    // calls.
    const DWORD want = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
    DWORD got = 0;
    if (!ReadFile(HandleOf(fd_), p, want, &got, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) Fail(EIO, "unexpected end of", path_);
      FailLast("cannot read", path_);
    }
    // A read that succeeds with zero bytes also means the end was reached. Without this check the
    // loop would never finish.
    if (got == 0) Fail(EIO, "unexpected end of", path_);
    p += got;
    offset += got;
    n -= got;
  }
}

// Loops until all n bytes are written, moving forward by whatever each call accepted.
void File::Write(const void* buffer, std::size_t n) {
  const auto* p = static_cast<const unsigned char*>(buffer);
  while (n > 0) {
    const DWORD want = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
    DWORD put = 0;
    if (!WriteFile(HandleOf(fd_), p, want, &put, nullptr)) FailLast("cannot write", path_);
    p += put;
    n -= put;
  }
}

void File::WriteRange(const File& source, std::int64_t offset, std::int64_t size) {
  // Negative values are rejected before the shared copy routine sees them.
  if (offset < 0 || size < 0) Fail(EINVAL, "cannot read", source.path_);
  WriteRangeThroughBuffer(source, offset, size);
}

void File::Close() {
  if (fd_ < 0) return;
  // The descriptor is cleared before closing, so that even if closing fails and throws, the
  // destructor does not close it again.
  const int fd = std::exchange(fd_, -1);
  if (_close(fd) != 0) Fail(errno, "cannot close", path_);
}

bool RemoveFile(const std::string& path) {
  if (DeleteFileW(win32::Widen(path).c_str())) return true;
  const DWORD error = GetLastError();
  // A file that is already gone counts as removed; any other failure returns false.
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The C library's rename refuses an existing target here.
bool RenameOver(const std::string& from, const std::string& to) {
  // MOVEFILE_REPLACE_EXISTING lets the move overwrite the target. MOVEFILE_WRITE_THROUGH makes the
  // call return only once the move has reached the disk.
  if (MoveFileExW(win32::Widen(from).c_str(), win32::Widen(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  // errno is set so callers can read the cause as they would after rename.
  errno = ErrnoOf(GetLastError());
  return false;
}

// There is nothing to set here, and the call always reports success.
bool MakeExecutable(const std::string& /*path*/) { return true; }

}  // namespace shell
