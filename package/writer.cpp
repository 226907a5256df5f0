/*
 * Builds a saver file: the player's bytes, then a package of an optional preview, a picture table
 * and pictures, an optional background, a music table and music, the encoded texts and a trailer
 * holding the header. PlanPackage works from sizes alone and uses SizeSum to keep every total
 * within int32. WriteSaver measures the files, plans, then streams them in the planned order, so
 * the table offsets match the bytes written.
 */
#include "package/writer.h"

#include <algorithm>
#include <limits>
#include <span>

#include "package/files.h"

namespace slidesaver {

namespace {

// Upper bound for every header field, since each is stored as an int32.
constexpr std::int64_t kMaxInt32 = std::numeric_limits<std::int32_t>::max();

// Sums sizes of one package, failing as soon as the total leaves int32.
class SizeSum {
 public:
  // Adds n and returns the running total, throwing on a negative n or a total past kMaxInt32; for
  // example, Add(2147483000) followed by Add(1000) reaches 2147484000 and throws.
  std::int64_t Add(std::int64_t n) {
    total_ += n;
    if (n < 0 || total_ > kMaxInt32) throw PackageError("the saver would be larger than 2 GiB");
    return total_;
  }
  std::int64_t Total() const { return total_; }

 private:
  std::int64_t total_ = 0;
};

// Plain narrowing cast with no check of its own; the SizeSum totals are what bound the values
// passed in.
std::int32_t I32(std::int64_t v) { return static_cast<std::int32_t>(v); }

// Builds one entry per member in order, with offsets counted from firstOffset past the table
// itself, and adds the table and each member to blockSize. For example, firstOffset 50 and sizes
// 100 and 200 give Offsets 50 + 2*kEntrySize and 150 + 2*kEntrySize, and blockSize ends at
// 2*kEntrySize + 300.
std::vector<MemberEntry> PlanTable(const std::vector<MemberSource>& members,
                                   const std::vector<std::int64_t>& sizes, std::int64_t firstOffset,
                                   SizeSum& blockSize) {
  std::vector<MemberEntry> table;
  std::int64_t offset = firstOffset + static_cast<std::int64_t>(members.size()) * kEntrySize;
  blockSize.Add(static_cast<std::int64_t>(members.size()) * kEntrySize);
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (!IsSafeExtension(members[i].Ext)) {
      throw PackageError(members[i].Path + ": extension '" + members[i].Ext +
                         "' is not a dot and one to four letters or digits");
    }
    // Zero-byte members are rejected, and at throws if sizes has fewer items than members.
    if (sizes.at(i) <= 0) throw PackageError(members[i].Path + " is empty");
    MemberEntry e;
    e.Offset = I32(offset);
    e.Size = I32(sizes.at(i));
    e.Ext = MakeExt(members[i].Ext);
    blockSize.Add(sizes[i]);
    offset += sizes[i];
    table.push_back(e);
  }
  return table;
}

// Copies one file in chunks of at most kCopyBlockSize through the shared buffer, reporting the
// running total after each chunk. The size must still equal the planned one, because the entry
// tables written earlier already fix every offset.
void Stream(const std::string& path, std::int64_t expectedSize, shell::File& out,
            std::vector<unsigned char>& buffer, std::int64_t& written, const WriteProgress& progress) {
  const shell::File in = shell::File::OpenRead(path);
  if (in.Size() != expectedSize) throw PackageError(path + " changed while the saver was being written");
  for (std::int64_t at = 0; at < expectedSize;) {
    const std::size_t n = static_cast<std::size_t>(std::min(expectedSize - at, kCopyBlockSize));
    in.ReadAt(at, buffer.data(), n);
    out.Write(buffer.data(), n);
    at += static_cast<std::int64_t>(n);
    written += static_cast<std::int64_t>(n);
    if (progress) progress(written);
  }
}

std::int64_t SizeOf(const std::string& path) { return shell::File::OpenRead(path).Size(); }

}  // namespace

PackagePlan PlanPackage(const PackageSpec& spec, const MemberSizes& sizes, std::int64_t playerSize) {
  PackagePlan plan;
  PackageHeader& h = plan.Header;
  // Settings is copied whole, and its reserved, size, count and background fields are then
  // overwritten, so no stale value in them reaches the file.
  h = spec.Settings;
  h.Reserved1 = {};
  h.Reserved2 = {};

  SizeSum package;
  if (!spec.PreviewPath.empty() && sizes.Preview <= 0) throw PackageError(spec.PreviewPath + " is empty");
  // With no preview, SizesOf leaves sizes.Preview at 0, so PreviewSize is 0 and the picture table
  // opens the package.
  h.PreviewSize = I32(package.Add(sizes.Preview));

  SizeSum pictures;
  // Picture offsets start after the preview, so they count from the start of the package.
  plan.PictureTable = PlanTable(spec.Pictures, sizes.Pictures, h.PreviewSize, pictures);
  h.PictureCount = I32(static_cast<std::int64_t>(spec.Pictures.size()));
  h.PictureBlockSize = I32(pictures.Total());
  package.Add(pictures.Total());

  // Cleared first so that a spec without a background writes a zero size and an empty extension.
  h.BackgroundSize = 0;
  h.BackgroundExt = {};
  if (spec.Background) {
    if (!IsSafeExtension(spec.Background->Ext)) {
      throw PackageError(spec.Background->Path + ": extension '" + spec.Background->Ext +
                         "' is not a dot and one to four letters or digits");
    }
    if (sizes.Background <= 0) throw PackageError(spec.Background->Path + " is empty");
    h.BackgroundSize = I32(sizes.Background);
    h.BackgroundExt = MakeExt(spec.Background->Ext);
    package.Add(sizes.Background);
  }

  SizeSum music;
  // Music offsets start at 0: they count from the start of the music block, not of the package.
  plan.MusicTable = PlanTable(spec.Music, sizes.Music, 0, music);
  h.MusicCount = I32(static_cast<std::int64_t>(spec.Music.size()));
  h.MusicBlockSize = I32(music.Total());
  package.Add(music.Total());

  plan.TextBlock = EncodeTexts(spec.Texts);
  h.TextBlockSize = I32(static_cast<std::int64_t>(plan.TextBlock.size()));
  package.Add(h.TextBlockSize);
  // PackageSize is the preview, picture block, background, music block, text block and
  // kTrailerSize together.
  h.PackageSize = I32(package.Add(kTrailerSize));

  // A separate sum for the whole file: ExeSize is playerSize plus PackageSize, and it must also
  // fit in int32.
  SizeSum saver;
  saver.Add(playerSize);
  h.ExeSize = I32(saver.Add(h.PackageSize));
  return plan;
}

namespace {

MemberSizes SizesOf(const PackageSpec& spec) {
  MemberSizes sizes;
  if (!spec.PreviewPath.empty()) sizes.Preview = SizeOf(spec.PreviewPath);
  for (const MemberSource& m : spec.Pictures) sizes.Pictures.push_back(SizeOf(m.Path));
  if (spec.Background) sizes.Background = SizeOf(spec.Background->Path);
  for (const MemberSource& m : spec.Music) sizes.Music.push_back(SizeOf(m.Path));
  return sizes;
}

}  // namespace

PackagePlan PlanSaverFromFiles(const std::string& playerPath, const PackageSpec& spec) {
  return PlanPackage(spec, SizesOf(spec), SizeOf(playerPath));
}

PackageHeader WriteSaver(shell::File& out, const std::string& playerPath, const PackageSpec& spec,
                         const WriteProgress& progress) {
  const MemberSizes sizes = SizesOf(spec);
  const std::int64_t playerSize = SizeOf(playerPath);
  const PackagePlan plan = PlanPackage(spec, sizes, playerSize);
  std::int64_t written = 0;

  // One kCopyBlockSize buffer is reused by every Stream call.
  std::vector<unsigned char> buffer(static_cast<std::size_t>(kCopyBlockSize));
  // Encodes the entries back to back, kEntrySize bytes each, and writes them in a single call.
  auto writeTable = [&](const std::vector<MemberEntry>& table) {
    std::vector<std::uint8_t> bytes(table.size() * kEntrySize);
    for (std::size_t i = 0; i < table.size(); ++i) {
      EncodeEntry(table[i], std::span<std::uint8_t, kEntrySize>(bytes.data() + i * kEntrySize, kEntrySize));
    }
    out.Write(bytes.data(), bytes.size());
  };

  // The order must match PlanPackage: player, preview, picture table, pictures, background, music
  // table, music, texts, trailer; any other order makes the planned offsets wrong.
  Stream(playerPath, playerSize, out, buffer, written, progress);
  if (!spec.PreviewPath.empty()) Stream(spec.PreviewPath, sizes.Preview, out, buffer, written, progress);
  writeTable(plan.PictureTable);
  for (std::size_t i = 0; i < spec.Pictures.size(); ++i) {
    Stream(spec.Pictures[i].Path, sizes.Pictures[i], out, buffer, written, progress);
  }
  if (spec.Background) Stream(spec.Background->Path, sizes.Background, out, buffer, written, progress);
  writeTable(plan.MusicTable);
  for (std::size_t i = 0; i < spec.Music.size(); ++i) {
    Stream(spec.Music[i].Path, sizes.Music[i], out, buffer, written, progress);
  }
  out.Write(plan.TextBlock.data(), plan.TextBlock.size());
  // The header reaches the file only here, inside the trailer at the very end.
  const auto trailer = EncodeTrailer(plan.Header);
  out.Write(trailer.data(), trailer.size());
  return plan.Header;
}

}  // namespace slidesaver
