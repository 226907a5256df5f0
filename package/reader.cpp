/*
 * Wraps an open file with a read position and a fence, and builds the package readers on it. Each
 * reader first calls Seek with the end of its own block, so a damaged count or length fails as
 * PackageError at that block's end. ReadPackageInfo chains them: it reads the trailer, checks the
 * magic, runs LocatePackage, then reads the texts and both member tables.
 */
#include "package/reader.h"

#include <algorithm>
#include <array>

namespace slidesaver {

PackageFile::PackageFile(const std::string& path)
    : file_(shell::File::OpenRead(path)), size_(file_.Size()), limit_(size_) {}

void PackageFile::Seek(std::int64_t pos, std::int64_t limit) {
  pos_ = pos;
  // Clamping to the file size means a fence past the end still fails here as PackageError, before
  // ReadAt is ever reached.
  limit_ = std::min(limit, size_);
}

void PackageFile::Read(void* buffer, std::size_t n) {
  // Compares n with the room left. For example, with pos 100 and limit 110, a read of 10 passes
  // and a read of 11 throws.
  if (pos_ < 0 || static_cast<std::int64_t>(n) > limit_ - pos_) {
    throw PackageError("a read of " + std::to_string(n) + " bytes at " + std::to_string(pos_) +
                       " leaves its block (which ends at " + std::to_string(limit_) + ")");
  }
  try {
    file_.ReadAt(pos_, buffer, n);
  } catch (const shell::FileError& e) {
    // Short or failed reads become damage, so ReadTexts can prefix them with the slot name.
    throw PackageError(e.what());
  }
  pos_ += static_cast<std::int64_t>(n);
}

std::string ReadPackageString(PackageFile& file) {
  std::array<std::uint8_t, 2> count{};
  file.Read(count.data(), count.size());
  // Little-endian: the bytes 0x34 0x12 give a count of 0x1234, which is 4660.
  const std::size_t n = count[0] | static_cast<std::size_t>(count[1]) << 8;
  std::string s(n, '\0');
  if (n > 0) file.Read(s.data(), n);
  return s;
}

PackageTrailer ReadTrailer(PackageFile& file) {
  if (file.Size() < kTrailerSize) throw PackageError("the file is shorter than the 114-byte trailer");
  std::array<std::uint8_t, kTrailerSize> bytes{};
  file.Seek(file.Size() - kTrailerSize, file.Size());
  file.Read(bytes.data(), bytes.size());
  return DecodeTrailer(bytes);
}

PackageTexts ReadTexts(PackageFile& file, const PackageLayout& layout) {
  PackageTexts texts;
  // The fence at HeaderStart stops a damaged length from reading into the header.
  file.Seek(layout.TextBlock, layout.HeaderStart);
  for (int i = 0; i < kTextSlots; ++i) {
    try {
      texts.Slot(i) = ReadPackageString(file);
    } catch (const PackageError& e) {
      throw PackageError(std::string("text ") + PackageTexts::SlotName(i) + ": " + e.what());
    }
  }
  return texts;
}

std::vector<MemberEntry> ReadMemberTable(PackageFile& file, std::int64_t start, std::int32_t count) {
  if (count < 0) throw PackageError("negative member count");
  // Done in 64 bits, so even a count of 2^31 - 1 times 16 cannot overflow.
  const std::int64_t end = start + static_cast<std::int64_t>(count) * kEntrySize;
  // Checked here too, so no count can reserve more than the file holds.
  if (start < 0 || end > file.Size()) {
    throw PackageError("a table of " + std::to_string(count) + " entries does not fit the file");
  }
  file.Seek(start, end);
  std::vector<MemberEntry> table;
  table.reserve(static_cast<std::size_t>(count));
  std::array<std::uint8_t, kEntrySize> bytes{};
  for (std::int32_t i = 0; i < count; ++i) {
    file.Read(bytes.data(), bytes.size());
    table.push_back(DecodeEntry(bytes));
  }
  return table;
}

PackageInfo ReadPackageInfo(const std::string& path) {
  PackageFile file(path);
  const PackageTrailer trailer = ReadTrailer(file);
  if (!trailer.HasMagic()) throw NoPackageError();
  PackageInfo info;
  info.Header = trailer.Header;
  // Saved before ExeSize is replaced by the file's real size.
  info.StoredExeSize = trailer.Header.ExeSize;
  info.Layout = LocatePackage(info.Header, file.Size());
  info.Header.ExeSize = static_cast<std::int32_t>(file.Size());
  info.Texts = ReadTexts(file, info.Layout);
  info.PictureTable = ReadMemberTable(file, info.Layout.PictureBlock, info.Header.PictureCount);
  info.MusicTable = ReadMemberTable(file, info.Layout.MusicBlock, info.Header.MusicCount);
  return info;
}

}  // namespace slidesaver
