/*
 * Moves bytes between files and the screen for the saver: copying a byte range into a fresh file,
 * appending to a log whose failures never escape, tiling a bitmap, and deleting a temporary file
 * on scope exit.
 */
#include "package/files.h"

#include <cerrno>

#include "platform/shell/files.h"

namespace slidesaver {

void CopyFileRange(const std::string& SourcePath, const std::string& DestPath, std::int64_t Offset,
                   std::int64_t Size) {
  const shell::File source = shell::File::OpenRead(SourcePath);
  shell::File dest = shell::File::CreateNoFollow(DestPath);
  // Size 0 is resolved before the range checks, so an empty source copies nothing.
  if (Size == 0) Size = source.Size();
  if (Offset < 0 || Size < 0) throw shell::FileError(EINVAL, "cannot copy a negative range of " + SourcePath);
  dest.WriteRange(source, Offset, Size);
  dest.Close();
}

bool LogStep(const std::string& Line) {
  const std::string path = shell::LogFilePath();
  try {
    const std::string folder = shell::ParentDirectory(path);
    // A missing log folder is created, owner-only, before every append.
    if (!folder.empty()) shell::MakeDirectories(folder, 0700);
    shell::File log = shell::File::OpenAppend(path);
    const std::string line = Line + "\n";
    log.Write(line.data(), line.size());
    log.Close();
    return true;
  } catch (const shell::FileError&) {
    return false;
  }
}

void TileDraw(raster::Canvas& Canvas, int Width, int Height, const raster::Bitmap& Picture) {
  if (Picture.Empty()) return;
  // Steps by the picture's own size, so the last row and column may reach past Width and Height.
  for (int y = 0; y < Height; y += Picture.Height()) {
    for (int x = 0; x < Width; x += Picture.Width()) Canvas.Draw(x, y, Picture);
  }
}

TempFileGuard::~TempFileGuard() { shell::RemoveFile(path_); }

}  // namespace slidesaver
