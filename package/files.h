// The small file routines every part of the saver uses to get a member out
// of the executable and onto disk for decoding, and the diagnostic log.
#pragma once

#include <cstdint>
#include <string>

#include "platform/shell/dirs.h"
#include "raster/raster.h"

namespace slidesaver {

using shell::TempDirectory;     // private, with a trailing '/'
using shell::WindowsDirectory;  // per-user data directory, no trailing '/'

// The pack tool writes members through one buffer of this size, never whole.
inline constexpr std::int64_t kCopyBlockSize = 524288;

// Copies Size bytes from byte Offset of SourcePath into DestPath, created or
// truncated (a link at DestPath is refused, not followed). Size 0 means the
// length of the whole source file. Every I/O failure, including a source
// shorter than the range, throws shell::FileError; DestPath may then be left
// partly written.
void CopyFileRange(const std::string& SourcePath, const std::string& DestPath, std::int64_t Offset,
                   std::int64_t Size);

// Appends Line and a line break to the diagnostic log (shell::LogFilePath),
// opening and closing it for every line. A line that cannot be written is
// dropped and false returned: a saver should not refuse to run because its
// diagnostics have nowhere to go.
bool LogStep(const std::string& Line);

// Covers (0, 0)-(Width, Height) of Canvas with copies of Picture at its
// natural size, row by row from the top, each row from the left. An empty
// picture draws nothing.
void TileDraw(raster::Canvas& Canvas, int Width, int Height, const raster::Bitmap& Picture);

// Deletes a temporary file when it goes out of scope, however that happens.
class TempFileGuard {
 public:
  explicit TempFileGuard(std::string path) : path_(std::move(path)) {}
  ~TempFileGuard();
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace slidesaver
