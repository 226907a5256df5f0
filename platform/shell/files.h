// Plain file access for the rest of the program: one owner per descriptor,
// errors as exceptions that name the file.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace shell {

// An I/O failure; what() names the file and the system's reason.
struct FileError : std::system_error {
  FileError(int err, const std::string& what) : std::system_error(err, std::generic_category(), what) {}
};

class File {
 public:
  File() = default;
  File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // A regular file for reading. Linux has no share modes, so writers cannot
  // be denied; the file is only ever read through pread at given offsets.
  static File OpenRead(const std::string& path);
  // Creates or truncates a file for writing (mode 0600 when new). The last
  // path component must not be a symbolic link, so a link planted where a
  // temporary file is expected is refused instead of followed.
  static File CreateNoFollow(const std::string& path);
  // Opens for appending, creating it (0600) when missing; links refused too.
  static File OpenAppend(const std::string& path);

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }
  std::int64_t Size() const;

  // Reads exactly n bytes at offset; a short file is an error (EIO).
  void ReadAt(std::int64_t offset, void* buffer, std::size_t n) const;
  // Writes all n bytes at the current end of what was written.
  void Write(const void* buffer, std::size_t n);
  // Writes size bytes of source, from offset, the same way: inside the
  // system where it copies between files itself (no trip through our
  // memory), else through a buffer. A short source is an error (EIO).
  void WriteRange(const File& source, std::int64_t offset, std::int64_t size);
  void Close();  // reports a failed close; the destructor only closes

 private:
  static File Open(const std::string& path, int flags, const char* action);
  File(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  void WriteRangeThroughBuffer(const File& source, std::int64_t offset, std::int64_t size);
  int fd_ = -1;
  std::string path_;
};

inline void File::WriteRangeThroughBuffer(const File& source, std::int64_t offset, std::int64_t size) {
  constexpr std::int64_t kBlock = 512 * 1024;
  // A small range needs no more than its own size.
  std::vector<unsigned char> buffer(static_cast<std::size_t>(std::min(size, kBlock)));
  while (size > 0) {
    const auto n = static_cast<std::size_t>(std::min(size, kBlock));
    source.ReadAt(offset, buffer.data(), n);
    Write(buffer.data(), n);
    offset += static_cast<std::int64_t>(n);
    size -= static_cast<std::int64_t>(n);
  }
}

// Removes a file; a missing file is not an error. Returns false on failure.
bool RemoveFile(const std::string& path);

// What a path names, links followed.
enum class FileKind { Missing, Regular, Directory, Fifo, Device, Other };

// Missing, with the system's errno in *error, when the path cannot be
// looked at.
FileKind KindOf(const std::string& path, int* error = nullptr);

// Whether standard error is a terminal, where progress may be drawn.
bool ErrorsGoToTerminal();

// Makes a file that is to run as a program executable for everyone the
// umask lets in. Nothing to do on Windows, where the file's name says it
// runs. Returns false when it could not.
bool MakeExecutable(const std::string& path);

// Renames from to to, replacing a file already at to in one step, so a
// reader finds the old file or the new one. Returns false with errno set.
bool RenameOver(const std::string& from, const std::string& to);

}  // namespace shell
