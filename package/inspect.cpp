/*
 * Checks a saver package for the authoring tool and explains why a file carries none.
 * VerifyPackage first needs the trailer's magic; without it, WhyNoPackage reads executable headers
 * through HeaderBytes, and ElfExtent or PeExtent finds where the player ends, so the file size
 * against that end separates a cut-off package from a truncated or bare player. With a package, it
 * checks header ranges, the text block's size and encoding, decodes the preview, every picture and
 * the background through TryLoad, and checks each melody's name and range, collecting every
 * problem rather than stopping at the first.
 */
#include "package/inspect.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>

#include "package/reader.h"
#include "package/readdata.h"
#include "platform/pictures/picture.h"
#include "platform/shell/codepage.h"

namespace slidesaver {

namespace {

// Reads a picture's bytes and decodes them; "" when it loads, else the
// reason.
template <typename Read>
std::string TryLoad(const std::string& ext, Read&& read, pictures::PictureFormat format) {
  // The extension is checked before any byte is read, so a bad Ext is reported without decoding.
  if (!IsSafeExtension(ext)) return "extension '" + ext + "' cannot name a file";
  try {
    // read runs inside the try, so a failure to read is reported the same way as a failure to
    // decode.
    pictures::DecodePicture(read(), format);
    return "";
  } catch (const std::exception& e) {
    return e.what();
  }
}

// Little-endian fields of an executable's headers; nothing past the file.
class HeaderBytes {
 public:
  explicit HeaderBytes(const shell::File& file) : file_(file), size_(file.Size()) {}
  std::int64_t Size() const { return size_; }
  // Little-endian: b[0] is least significant, so bytes 34 12 at width 2 give 0x1234. width must
  // not exceed 8, the size of b; fields past the file give nullopt instead of a read.
  std::optional<std::uint64_t> At(std::int64_t offset, int width) const {
    if (offset < 0 || offset + width > size_) return std::nullopt;
    std::uint8_t b[8] = {};
    file_.ReadAt(offset, b, static_cast<std::size_t>(width));
    std::uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = v << 8 | b[i];
    return v;
  }

 private:
  const shell::File& file_;
  std::int64_t size_;
};

// Where a 64-bit ELF program ends by its own headers: its segments, its
// sections and the section table (at the end, so the first thing a cut
// takes), whichever reaches furthest.
std::optional<std::int64_t> ElfExtent(const HeaderBytes& f) {
  const auto cls = f.At(4, 1), data = f.At(5, 1);
  // Only 64-bit (class 2), little-endian (data 1) ELF files are measured; anything else has no
  // extent.
  if (cls != 2u || data != 1u) return std::nullopt;
  // e_phoff, e_shoff and the program and section entry sizes and counts, at their ELF64 header
  // offsets.
  const auto phoff = f.At(0x20, 8), shoff = f.At(0x28, 8), phentsize = f.At(0x36, 2), phnum = f.At(0x38, 2),
             shentsize = f.At(0x3a, 2), shnum = f.At(0x3c, 2);
  if (!phoff || !shoff || !phentsize || !phnum || !shentsize || !shnum) return std::nullopt;
  // The section table's own end seeds the maximum; shoff 0x1000 with 10 entries of 64 bytes gives
  // 0x1280.
  std::int64_t end = static_cast<std::int64_t>(*shoff + *shentsize * *shnum);
  for (std::uint64_t i = 0; i < *phnum; ++i) {
    const std::int64_t ph = static_cast<std::int64_t>(*phoff + i * *phentsize);
    // p_offset and p_filesz of each program header; one that cannot be read gives no extent at
    // all.
    const auto offset = f.At(ph + 8, 8), size = f.At(ph + 32, 8);
    if (!offset || !size) return std::nullopt;
    end = std::max(end, static_cast<std::int64_t>(*offset + *size));
  }
  for (std::uint64_t i = 0; i < *shnum; ++i) {
    const std::int64_t sh = static_cast<std::int64_t>(*shoff + i * *shentsize);
    // sh_type, sh_offset and sh_size of each section header.
    const auto type = f.At(sh + 4, 4), offset = f.At(sh + 24, 8), size = f.At(sh + 32, 8);
    if (!type || !offset || !size) break;  // the table is cut off: it alone ends past the file
    // Type 8 sections take no room in the file.
    if (*type != 8) end = std::max(end, static_cast<std::int64_t>(*offset + *size));
  }
  return end;
}

// Where a PE program ends: its sections' raw data, its certificate table and
// its symbols.
std::optional<std::int64_t> PeExtent(const HeaderBytes& f) {
  const auto lfanew = f.At(0x3c, 4);
  // e_lfanew at 0x3c points at the PE signature; without the signature the file is not measured.
  if (!lfanew || f.At(static_cast<std::int64_t>(*lfanew), 4) != 0x00004550u) return std::nullopt;  // "PE\0\0"
  const std::int64_t coff = static_cast<std::int64_t>(*lfanew) + 4;
  // The COFF header holds the section count at +2 and the optional header's size at +16; the
  // optional header follows the 20-byte COFF header.
  const auto sections = f.At(coff + 2, 2), optionalSize = f.At(coff + 16, 2);
  const std::int64_t optional = coff + 20;
  const auto magic = f.At(optional, 2);
  if (!sections || !optionalSize || !magic) return std::nullopt;
  // The section table, 40 bytes per entry, follows the optional header, and its end seeds the
  // maximum.
  std::int64_t end =
      optional + static_cast<std::int64_t>(*optionalSize) + 40 * static_cast<std::int64_t>(*sections);
  // Data directories begin 112 bytes into a PE32+ (magic 0x20b) optional header and 96 into a PE32
  // one; entry 4, at 8 bytes per entry, is the certificate table, whose offset is a file offset.
  const std::int64_t directories = optional + (*magic == 0x20b ? 112 : 96);
  const auto certOffset = f.At(directories + 4 * 8, 4), certSize = f.At(directories + 4 * 8 + 4, 4);
  if (certOffset && certSize && *certSize) {
    end = std::max(end, static_cast<std::int64_t>(*certOffset + *certSize));
  }
  // An unstripped MinGW program keeps a COFF symbol table and its string
  // table after its sections.
  const auto symbols = f.At(coff + 8, 4), symbolCount = f.At(coff + 12, 4);
  if (symbols && symbolCount && *symbols && *symbolCount) {
    // Symbols are 18 bytes each, and the string table starts with its own size; 100 symbols at
    // 0x2000 put it at 0x2708. An unreadable size counts as 4.
    const std::int64_t strings = static_cast<std::int64_t>(*symbols + 18 * *symbolCount);
    const auto stringsSize = f.At(strings, 4);
    end = std::max(end, strings + static_cast<std::int64_t>(stringsSize.value_or(4)));
  }
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(*sections); ++i) {
    const std::int64_t sh = optional + static_cast<std::int64_t>(*optionalSize) + 40 * i;
    // SizeOfRawData at +16 and PointerToRawData at +20 of each section header.
    const auto size = f.At(sh + 16, 4), pointer = f.At(sh + 20, 4);
    if (!size || !pointer) return std::nullopt;
    end = std::max(end, static_cast<std::int64_t>(*pointer + *size));
  }
  return end;
}

// Why a file without the mark at its end has no package. A saver cut short
// loses its trailer first, so the player in front tells the two apart: bytes
// after the end its headers give are the rest of a package.
std::string WhyNoPackage(const std::string& path) {
  const std::string noMark = kNoMark;
  const std::string notASaver = std::string(kNotASaver) + "\n  " + noMark;
  try {
    const shell::File file = shell::File::OpenRead(path);
    const HeaderBytes bytes(file);
    std::optional<std::int64_t> extent;
    if (bytes.At(0, 4) == 0x464c457fu)
      extent = ElfExtent(bytes);  // "\x7fELF"
    else if (bytes.At(0, 2) == 0x5a4du)
      extent = PeExtent(bytes);  // "MZ"
    if (!extent) return notASaver;
    const std::int64_t size = bytes.Size();
    // A player whose headers end at 100000 in a file of 100500 bytes leaves 500 bytes reported as
    // a package with its end cut off.
    if (size > *extent) {
      return "truncated: " + std::to_string(size - *extent) +
             " bytes of a package follow the player, but its end is cut off (" + noMark + ")";
    }
    if (size < *extent) {
      return "truncated: the file ends inside the player, after " + std::to_string(size) + " of its " +
             std::to_string(*extent) + " bytes";
    }
    return "not a saver: a player without a saver package\n  " + noMark;
  } catch (const std::exception&) {
    return notASaver;
  }
}

}  // namespace

std::vector<std::string> VerifyPackage(
    const std::string& path, const std::function<void(std::size_t done, std::size_t total)>& progress) {
  std::vector<std::string> problems;
  PackageInfo info;
  try {
    PackageFile file(path);
    // Without the magic nothing else is read, and the single entry explains why.
    if (!ReadTrailer(file).HasMagic()) return {WhyNoPackage(path)};
    info = ReadPackageInfo(path);
  } catch (const std::exception& e) {
    // A package the reader rejects yields only the reader's reason; no other check runs.
    return {e.what()};
  }
  const PackageHeader& h = info.Header;
  const PackageLayout& l = info.Layout;

  struct Range {
    const char* name;
    std::int32_t value, lo, hi;
  };
  // These are only reported; NormalizeSettings clamps Seconds, EffectSpeed and ImageOrder instead.
  for (const Range& r :
       {Range{"Seconds", h.Seconds, 1, kMaxSeconds}, Range{"ImageOrder", h.ImageOrder, 0, 2},
        Range{"EffectSpeed", h.EffectSpeed, 1, 10}, Range{"GradientStyle", h.GradientStyle, 1, 8}}) {
    if (r.value < r.lo || r.value > r.hi) {
      problems.push_back(std::string(r.name) + " " + std::to_string(r.value) + " is outside " +
                         std::to_string(r.lo) + ".." + std::to_string(r.hi));
    }
  }

  std::int64_t textBytes = 0;
  // Each slot is stored as a two-byte length followed by its bytes, as EncodeTexts writes them, so
  // twelve empty slots take 24 bytes.
  for (int i = 0; i < kTextSlots; ++i) textBytes += 2 + static_cast<std::int64_t>(info.Texts.Slot(i).size());
  // The texts must fill exactly the space from TextBlock to the header; the reported count is
  // positive for a gap and negative for an overlap.
  if (l.TextBlock + textBytes != l.HeaderStart) {
    problems.push_back("the texts end " + std::to_string(l.HeaderStart - l.TextBlock - textBytes) +
                       " bytes before the header");
  }
  if (h.TextBlockSize != textBytes) {
    problems.push_back("TextBlockSize " + std::to_string(h.TextBlockSize) + " but the texts take " +
                       std::to_string(textBytes) + " bytes");
  }
  // Only the title, about text and the three address slots are checked for encoding; the reserved
  // slots and EffectSet are not.
  for (int slot : {0, 1, 2, 9, 10}) {
    if (!shell::IsValidAnsi(info.Texts.Slot(slot))) {
      problems.push_back(std::string(PackageTexts::SlotName(slot)) + " is not GBK text");
    }
  }

  // The preview sits at the package start, ahead of the picture block, and is always decoded as a
  // BMP.
  if (h.PreviewSize > 0) {
    const std::string why = TryLoad(
        ".BMP", [&] { return ReadPictureBytes(path, l.PackageStart, h.PreviewSize); },
        pictures::PictureFormat::Bmp);
    if (!why.empty()) problems.push_back("preview: " + why);
  }

  for (std::size_t i = 0; i < info.PictureTable.size(); ++i) {
    const MemberEntry& e = info.PictureTable[i];
    const std::string ext = ExtString(e.Ext);
    const std::string why = TryLoad(
        ext, [&] { return ReadMemberPicture(path, l, e); }, pictures::FormatOfExtension(ext));
    if (!why.empty()) problems.push_back("picture " + std::to_string(i) + ": " + why);
    // Counts every picture, whether it loaded or not.
    if (progress) progress(i + 1, info.PictureTable.size());
  }

  // The background begins at BackgroundStart, where the picture block ends.
  if (h.BackgroundSize != 0) {
    const std::string ext = ExtString(h.BackgroundExt);
    const std::string why = TryLoad(
        ext, [&] { return ReadPictureBytes(path, l.BackgroundStart, h.BackgroundSize); },
        pictures::FormatOfExtension(ext));
    if (!why.empty()) problems.push_back("background: " + why);
  }

  for (std::size_t i = 0; i < info.MusicTable.size(); ++i) {
    const MemberEntry& e = info.MusicTable[i];
    const std::string ext = ExtString(e.Ext);
    // Melodies are never decoded; only their extensions and ranges are checked, with offsets
    // counted from the music block.
    if (!IsSafeExtension(ext)) {
      problems.push_back("melody " + std::to_string(i) + ": extension '" + ext + "' cannot name a file");
    } else if (!MemberRange(l, e, MemberKind::Melody)) {
      problems.push_back("melody " + std::to_string(i) + ": " + std::to_string(e.Size) + " bytes at offset " +
                         std::to_string(e.Offset) + " leave the package");
    }
  }
  return problems;
}

}  // namespace slidesaver
