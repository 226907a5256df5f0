/*
 * Converts the package's fixed-size records between bytes and structs, and works out where each
 * block lies in the file. HeaderFields and EntryFields give every field's byte offset once, and
 * Getter reads while Putter writes through that same list, little-endian, so decoding and encoding
 * share one layout. LocatePackage measures the package backward from the trailer at the end of the
 * file and refuses sizes that do not fit, and MemberRange then places a member inside that layout.
 * The remaining helpers check extensions, texts and settings.
 */
#include "package/layout.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "gradient/gradient.h"

namespace slidesaver {

namespace {

// One description of each record's fields serves both directions, so a
// reader and writer can never disagree about an offset.
template <typename H, typename Fn>
void HeaderFields(H& h, Fn&& field) {
  // Offsets are counted from the start of the header; Stretch through DesktopStart take one byte
  // each, and the five-byte BackgroundExt fills 68..72, so Reserved2 starts at 73.
  field(0, h.PackageSize);
  field(4, h.ExeSize);
  field(8, h.PictureCount);
  field(12, h.MusicCount);
  field(16, h.Seconds);
  field(20, h.ImageOrder);
  field(24, h.PictureBlockSize);
  field(28, h.BackgroundSize);
  field(32, h.PreviewSize);
  field(36, h.MusicBlockSize);
  field(40, h.TextBlockSize);
  field(44, h.GradientColor1);
  field(48, h.GradientColor2);
  field(52, h.GradientStyle);
  field(56, h.Stretch);
  field(57, h.Resize);
  field(58, h.Loop);
  field(59, h.Mute);
  field(60, h.Shuffle);
  field(61, h.DesktopStart);
  field(62, h.Reserved1);
  field(64, h.EffectSpeed);
  field(68, h.BackgroundExt);
  field(73, h.Reserved2);
}

template <typename E, typename Fn>
void EntryFields(E& e, Fn&& field) {
  // Ext fills bytes 8..12, so Reserved starts at 13.
  field(0, e.Offset);
  field(4, e.Size);
  field(8, e.Ext);
  field(13, e.Reserved);
}

// Reads one field from bytes at an offset.
struct Getter {
  const std::uint8_t* bytes;
  std::uint32_t U32(int at) const {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
  }
  // A signed field reinterprets the same four bytes, so 0xffffffff reads as -1.
  void operator()(int at, std::int32_t& v) const { v = static_cast<std::int32_t>(U32(at)); }
  void operator()(int at, std::uint32_t& v) const { v = U32(at); }
  // Any non-zero byte reads as true; Putter writes back 1, so a stored 2 does not return byte for
  // byte.
  void operator()(int at, bool& v) const { v = bytes[at] != 0; }
  template <typename T, std::size_t N>
  void operator()(int at, std::array<T, N>& v) const {
    std::memcpy(v.data(), bytes + at, N);
  }
};

struct Putter {
  std::uint8_t* bytes;
  void U32(int at, std::uint32_t v) const {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  void operator()(int at, const std::int32_t& v) const { U32(at, static_cast<std::uint32_t>(v)); }
  void operator()(int at, const std::uint32_t& v) const { U32(at, v); }
  void operator()(int at, const bool& v) const { bytes[at] = v ? 1 : 0; }
  template <typename T, std::size_t N>
  void operator()(int at, const std::array<T, N>& v) const {
    std::memcpy(bytes + at, v.data(), N);
  }
};

bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::string& PackageTexts::Slot(int i) {
  // Reuses the const lookup and casts the result back; the referenced members are not const, so
  // writing through it is allowed.
  return const_cast<std::string&>(static_cast<const PackageTexts&>(*this).Slot(i));
}

const std::string& PackageTexts::Slot(int i) const {
  // Slots 3..8 map to Reserved[0..5]; any other index throws std::out_of_range.
  switch (i) {
    case 0: return Title;
    case 1: return AboutText;
    case 2: return WebAddress;
    case 9: return F1Address;
    case 10: return ExitAddress;
    case 11: return EffectSet;
    default:
      if (i >= 3 && i <= 8) return Reserved[static_cast<std::size_t>(i - 3)];
  }
  throw std::out_of_range("text slot " + std::to_string(i));
}

const char* PackageTexts::SlotName(int i) {
  static constexpr const char* kNames[kTextSlots] = {"Title",     "AboutText", "WebAddress",  "Reserved3",
                                                     "Reserved4", "Reserved5", "Reserved6",   "Reserved7",
                                                     "Reserved8", "F1Address", "ExitAddress", "EffectSet"};
  // An unknown index gives "?" instead of throwing, unlike Slot.
  return i >= 0 && i < kTextSlots ? kNames[i] : "?";
}

PackageHeader DecodeHeader(std::span<const std::uint8_t, kHeaderSize> bytes) {
  PackageHeader h;
  HeaderFields(h, Getter{bytes.data()});
  return h;
}

void EncodeHeader(const PackageHeader& header, std::span<std::uint8_t, kHeaderSize> bytes) {
  HeaderFields(header, Putter{bytes.data()});
}

MemberEntry DecodeEntry(std::span<const std::uint8_t, kEntrySize> bytes) {
  MemberEntry e;
  EntryFields(e, Getter{bytes.data()});
  return e;
}

void EncodeEntry(const MemberEntry& entry, std::span<std::uint8_t, kEntrySize> bytes) {
  EntryFields(entry, Putter{bytes.data()});
}

PackageTrailer DecodeTrailer(std::span<const std::uint8_t, kTrailerSize> bytes) {
  PackageTrailer t;
  // The trailer is the header followed by the magic at kHeaderSize.
  t.Header = DecodeHeader(bytes.first<kHeaderSize>());
  std::memcpy(t.Magic.data(), bytes.data() + kHeaderSize, kMagicSize);
  return t;
}

// Always writes kMagic, whatever the header holds.
std::array<std::uint8_t, kTrailerSize> EncodeTrailer(const PackageHeader& header) {
  std::array<std::uint8_t, kTrailerSize> out{};
  EncodeHeader(header, std::span(out).first<kHeaderSize>());
  std::memcpy(out.data() + kHeaderSize, kMagic.data(), kMagicSize);
  return out;
}

std::vector<std::uint8_t> EncodeTexts(const PackageTexts& texts) {
  std::vector<std::uint8_t> out;
  for (int i = 0; i < kTextSlots; ++i) {
    const std::string& s = texts.Slot(i);
    // The length is two bytes little-endian, so a 300-byte title is written as 2C 01 followed by
    // its bytes.
    if (s.size() > 0xffff) {
      throw PackageError(std::string(PackageTexts::SlotName(i)) + " is " + std::to_string(s.size()) +
                         " bytes long; a text holds at most 65535");
    }
    out.push_back(static_cast<std::uint8_t>(s.size() & 0xff));
    out.push_back(static_cast<std::uint8_t>(s.size() >> 8));
    out.insert(out.end(), s.begin(), s.end());
  }
  return out;
}

std::string ExtString(const ExtField& ext) {
  // The field need not hold a zero: five characters without one give all five.
  const auto end = std::find(ext.begin(), ext.end(), '\0');
  return std::string(ext.begin(), end);
}

ExtField MakeExt(std::string_view ext) {
  // A shorter extension is padded with zero bytes by the value-initialised field.
  if (ext.size() > static_cast<std::size_t>(kExtSize)) {
    throw PackageError("extension '" + std::string(ext) + "' is longer than 5 characters");
  }
  ExtField f{};
  std::copy(ext.begin(), ext.end(), f.begin());
  return f;
}

bool IsSafeExtension(std::string_view ext) {
  // Accepts a dot followed by ASCII letters or digits, up to kExtSize characters in all, such as
  // ".JPG"; ".", "jpg" and "../x" are refused.
  return ext.size() >= 2 && ext.size() <= static_cast<std::size_t>(kExtSize) && ext[0] == '.' &&
         std::all_of(ext.begin() + 1, ext.end(), IsAsciiAlnum);
}

PackageLayout LocatePackage(const PackageHeader& h, std::int64_t fileSize) {
  auto fail = [](const std::string& what) { throw PackageError(what); };
  // The trailer, header plus magic, fills the last kTrailerSize bytes, so the header starts that
  // far from the end.
  if (fileSize < kTrailerSize) fail("the file is shorter than the 114-byte trailer");
  // Refusing files past the int32 range keeps every offset within what the 32-bit fields can
  // express.
  if (fileSize > std::numeric_limits<std::int32_t>::max()) fail("the file is larger than 2 GiB");

  PackageLayout l;
  l.FileSize = fileSize;
  l.HeaderStart = fileSize - kTrailerSize;
  // PackageSize runs from the package start to the end of the file, trailer included.
  if (h.PackageSize < kTrailerSize || h.PackageSize > fileSize) {
    fail("PackageSize " + std::to_string(h.PackageSize) + " does not fit a file of " +
         std::to_string(fileSize) + " bytes");
  }
  l.PackageStart = fileSize - h.PackageSize;

  // Each block follows the one before; none may be negative or reach into
  // the header. 64-bit sums cannot overflow with four int32 terms.
  struct Block {
    const char* name;
    std::int32_t size;
    std::int64_t* start;  // where the block after it begins
  };
  // Blocks appear in this order: preview, pictures, background, music, then texts up to the
  // header. PackageStart 1000 with sizes 100, 300, 0 and 50 gives PictureBlock 1100,
  // BackgroundStart 1400, MusicBlock 1400 and TextBlock 1450.
  const Block blocks[] = {
      {"PreviewSize", h.PreviewSize, &l.PictureBlock},
      {"PictureBlockSize", h.PictureBlockSize, &l.BackgroundStart},
      {"BackgroundSize", h.BackgroundSize, &l.MusicBlock},
      {"MusicBlockSize", h.MusicBlockSize, &l.TextBlock},
  };
  std::int64_t at = l.PackageStart;
  for (const Block& b : blocks) {
    if (b.size < 0) fail(std::string(b.name) + " is negative (" + std::to_string(b.size) + ")");
    at += b.size;
    if (at > l.HeaderStart)
      fail(std::string(b.name) + " " + std::to_string(b.size) + " runs into the header");
    *b.start = at;
  }

  struct Table {
    const char* name;
    std::int32_t count;
    std::int32_t blockSize;
  };
  for (const Table& t : {Table{"PictureCount", h.PictureCount, h.PictureBlockSize},
                         Table{"MusicCount", h.MusicCount, h.MusicBlockSize}}) {
    // A table of count entries, kEntrySize bytes each, must fit within its block's size; a
    // negative count is refused as well.
    if (t.count < 0 || static_cast<std::int64_t>(t.count) * kEntrySize > t.blockSize) {
      fail(std::string(t.name) + " " + std::to_string(t.count) + " does not fit its block of " +
           std::to_string(t.blockSize) + " bytes");
    }
  }
  return l;
}

std::optional<FileRange> MemberRange(const PackageLayout& layout, const MemberEntry& entry, MemberKind kind) {
  // Picture offsets count from the package start, melody offsets from the music block.
  const std::int64_t base = kind == MemberKind::Picture ? layout.PackageStart : layout.MusicBlock;
  const std::int64_t start = base + entry.Offset;
  // An empty or negative size, a negative offset, a start before the package or an end past the
  // file gives no range.
  if (entry.Size <= 0 || entry.Offset < 0 || start < layout.PackageStart ||
      start + entry.Size > layout.FileSize) {
    return std::nullopt;
  }
  return FileRange{start, entry.Size};
}

void NormalizeSettings(PackageHeader& h) {
  // Timing values outside their range are clamped to the nearest bound, while an unknown order
  // falls back to 0.
  h.Seconds = std::clamp(h.Seconds, 1, kMaxSeconds);
  h.EffectSpeed = std::clamp(h.EffectSpeed, 1, 10);
  if (h.ImageOrder < 0 || h.ImageOrder > 2) h.ImageOrder = 0;
}

std::uint8_t GradientPainterStyle(std::int32_t gradientStyle) {
  // Styles outside 1..8 fall back to kFlatGradientStyle; inside, the map gives the painter style,
  // so 7 becomes four fans (10).
  if (gradientStyle < 1 || gradientStyle > 8) return kFlatGradientStyle;
  return GradientStyleMap[static_cast<std::size_t>(gradientStyle)];
}

}  // namespace slidesaver
