/*
 * Wraps a POSIX descriptor and its path in File, and every opener goes through Open, which adds
 * close-on-exec, creates files with mode 0600 and accepts only regular files. Failures throw
 * FileError with errno and an "action path" message. Reads use pread at explicit offsets, and
 * writes loop until every byte is out.
 */
#include "platform/shell/files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {

[[noreturn]] void Fail(int err, const std::string& action, const std::string& path) {
  throw FileError(err, action + " " + path);
}

}  // namespace

File File::Open(const std::string& path, int flags, const char* action) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
  if (fd < 0) Fail(errno, action, path);
  // Built before the checks, so a throw from fstat or the type test closes the descriptor through
  // the destructor.
  File f(fd, path);
  struct stat st {};
  if (::fstat(fd, &st) != 0) Fail(errno, action, path);
  // Directories, pipes and devices are never what a caller means; a FIFO
  // would also block a reader forever.
  if (!S_ISREG(st.st_mode)) Fail(EINVAL, std::string(action) + " (not a regular file)", path);
  return f;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // The old descriptor is closed first, and other is left at -1 so its destructor closes
    // nothing.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

File File::OpenRead(const std::string& path) {
  // O_NONBLOCK keeps open() from hanging on a FIFO before the type check.
  File f = Open(path, O_RDONLY | O_NONBLOCK, "cannot open");
  // Once the file is known to be regular, blocking reads are restored; a failed F_GETFL leaves the
  // flag set.
  const int flags = ::fcntl(f.fd_, F_GETFL);
  if (flags >= 0) ::fcntl(f.fd_, F_SETFL, flags & ~O_NONBLOCK);
  return f;
}

File File::CreateNoFollow(const std::string& path) {
  // O_NOFOLLOW refuses a symbolic link as the last name; with O_NONBLOCK, a FIFO without a reader
  // fails instead of blocking.
  return Open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK, "cannot create");
}

File File::OpenAppend(const std::string& path) {
  return Open(path, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK, "cannot open");
}

std::int64_t File::Size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) Fail(errno, "cannot read the size of", path_);
  return static_cast<std::int64_t>(st.st_size);
}

void File::ReadAt(std::int64_t offset, void* buffer, std::size_t n) const {
  auto* p = static_cast<unsigned char*>(buffer);
  if (offset < 0) Fail(EINVAL, "cannot read", path_);
  while (n > 0) {
    const ssize_t got = ::pread(fd_, p, n, static_cast<off_t>(offset));
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail(errno, "cannot read", path_);
    }
    // Zero from pread means the file ends early: 100 bytes at offset 950 of a 1000-byte file read
    // 50 bytes, then fail with EIO.
    if (got == 0) Fail(EIO, "unexpected end of", path_);
    p += got;
    offset += got;
    n -= static_cast<std::size_t>(got);
  }
}

void File::Write(const void* buffer, std::size_t n) {
  const auto* p = static_cast<const unsigned char*>(buffer);
  while (n > 0) {
    const ssize_t put = ::write(fd_, p, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      Fail(errno, "cannot write", path_);
    }
    p += put;
    n -= static_cast<std::size_t>(put);
  }
}

void File::WriteRange(const File& source, std::int64_t offset, std::int64_t size) {
  if (offset < 0 || size < 0) Fail(EINVAL, "cannot read", source.path_);
  while (size > 0) {
    // from is a copy, so the source's own offset never moves; the destination's offset advances
    // because nullptr is passed for it.
    auto from = static_cast<off_t>(offset);
    const ssize_t copied =
        ::copy_file_range(source.fd_, &from, fd_, nullptr, static_cast<std::size_t>(size), 0);
    if (copied < 0) {
      if (errno == EINTR) continue;
      // Kernels and file systems that cannot copy this pair themselves.
      if (errno == ENOSYS || errno == EXDEV || errno == EOPNOTSUPP || errno == EINVAL) break;
      Fail(errno, "cannot copy into", path_);
    }
    if (copied == 0) Fail(EIO, "unexpected end of", source.path_);
    offset += copied;
    size -= copied;
  }
  // A break leaves offset and size at what is still uncopied: after 3000 of 5000 bytes, the
  // buffered copy gets the last 2000.
  WriteRangeThroughBuffer(source, offset, size);
}

void File::Close() {
  if (fd_ < 0) return;
  // Cleared before close, so neither a throw nor the destructor closes it again; EINTR is not
  // reported.
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0 && errno != EINTR) Fail(errno, "cannot close", path_);
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

bool RenameOver(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool MakeExecutable(const std::string& path) {
  // The umask can only be read by setting it.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // With umask 022, the mode becomes 0777 & ~022 = 0755.
  return ::chmod(path.c_str(), 0777 & ~mask) == 0;
}

}  // namespace shell
