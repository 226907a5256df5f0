// Reading a package from a file. Every read names the range it may touch, so
// a damaged size or count fails with PackageError instead of reading into
// the next block or allocating what the file cannot hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "package/layout.h"
#include "platform/shell/files.h"

namespace slidesaver {

// An open package file with a read position and a fence. Opening failures
// throw shell::FileError; reads beyond the fence or the file throw
// PackageError.
class PackageFile {
 public:
  explicit PackageFile(const std::string& path);

  const std::string& Path() const { return file_.Path(); }
  std::int64_t Size() const { return size_; }
  // Positions the file at pos; reads may go up to limit (exclusive).
  void Seek(std::int64_t pos, std::int64_t limit);
  std::int64_t Position() const { return pos_; }
  void Read(void* buffer, std::size_t n);

 private:
  shell::File file_;
  std::int64_t size_ = 0;
  std::int64_t pos_ = 0;
  std::int64_t limit_ = 0;
};

// A uint16 count and that many bytes from the current position; a count of
// 0 gives the empty string without a second read.
std::string ReadPackageString(PackageFile& file);

// The last 114 bytes. Throws PackageError when the file is shorter.
PackageTrailer ReadTrailer(PackageFile& file);
// The twelve texts from the start of the text block; none may run into the
// header.
PackageTexts ReadTexts(PackageFile& file, const PackageLayout& layout);
// count entries from start (LocatePackage has checked that they fit).
std::vector<MemberEntry> ReadMemberTable(PackageFile& file, std::int64_t start, std::int32_t count);

// Everything a package says about itself, read the way the player reads it;
// for the tools and the fuzzer.
struct PackageInfo {
  PackageHeader Header;  // ExeSize set to the file's size
  std::int32_t StoredExeSize = 0;
  PackageLayout Layout;
  PackageTexts Texts;
  std::vector<MemberEntry> PictureTable;
  std::vector<MemberEntry> MusicTable;
};
// Throws PackageError for a missing magic, a bad header, text block or table.
PackageInfo ReadPackageInfo(const std::string& path);

}  // namespace slidesaver
