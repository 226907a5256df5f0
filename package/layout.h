// The saver package: the bytes appended to the end of the player's file, and
// how its blocks are found from the 114-byte trailer at the very end.
//
//   P = S - PackageSize
//   P                      preview picture      PreviewSize bytes
//   P + PreviewSize        picture block        PictureBlockSize (entry table + data)
//   ...                    background picture   BackgroundSize
//   M                      music block          MusicBlockSize (entry table + data)
//   M + MusicBlockSize     text block           twelve uint16-counted strings
//   S - 114                PackageHeader        104 bytes
//   S - 10                 "Quonderift"
//
// All integers are little-endian and are read and written field by field, so
// nothing here depends on the host's byte order or struct packing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace slidesaver {

inline constexpr int kHeaderSize = 104;
inline constexpr int kEntrySize = 16;
inline constexpr int kMagicSize = 10;
inline constexpr int kTrailerSize = kHeaderSize + kMagicSize;  // 114
inline constexpr std::string_view kMagic = "Quonderift";
inline constexpr int kTextSlots = 12;
inline constexpr int kExtSize = 5;

// A package that cannot be read as it stands; what() says what is wrong.
struct PackageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A file with no package at its end at all: most often not a saver, such as
// a photo handed to the tools. what() is kNoMark.
inline constexpr const char kNoMark[] = "the file does not end in \"Quonderift\"";
// What the tools tell a person about such a file, kNoMark on the next line.
inline constexpr const char kNotASaver[] = "not a saver (no saver package at its end)";
struct NoPackageError : PackageError {
  NoPackageError() : PackageError(kNoMark) {}
};

using ExtField = std::array<char, kExtSize>;

struct PackageHeader {
  std::int32_t PackageSize = 0;
  std::int32_t ExeSize = 0;
  std::int32_t PictureCount = 0;
  std::int32_t MusicCount = 0;
  std::int32_t Seconds = 0;
  std::int32_t ImageOrder = 0;  // 0 sequential, 1 random, 2 shuffled
  std::int32_t PictureBlockSize = 0;
  std::int32_t BackgroundSize = 0;
  std::int32_t PreviewSize = 0;
  std::int32_t MusicBlockSize = 0;
  std::int32_t TextBlockSize = 0;    // written, never needed to read
  std::uint32_t GradientColor1 = 0;  // COLORREF
  std::uint32_t GradientColor2 = 0;
  std::int32_t GradientStyle = 0;  // 1..8
  bool Stretch = false;
  bool Resize = false;
  bool Loop = false;
  bool Mute = false;
  bool Shuffle = false;
  bool DesktopStart = false;
  std::array<std::uint8_t, 2> Reserved1{};
  std::int32_t EffectSpeed = 0;  // 1..10
  ExtField BackgroundExt{};
  std::array<std::uint8_t, 31> Reserved2{};

  friend bool operator==(const PackageHeader&, const PackageHeader&) = default;
};

struct MemberEntry {
  std::int32_t Offset = 0;  // from P for a picture, from M for a melody
  std::int32_t Size = 0;
  ExtField Ext{};
  std::array<std::uint8_t, 3> Reserved{};

  friend bool operator==(const MemberEntry&, const MemberEntry&) = default;
};

struct PackageTrailer {
  PackageHeader Header;
  std::array<char, kMagicSize> Magic{};

  bool HasMagic() const { return std::string_view(Magic.data(), Magic.size()) == kMagic; }
};

// The twelve texts, as bytes in the ANSI code page (EffectSet is not text:
// each byte is an effect number).
struct PackageTexts {
  std::string Title;
  std::string AboutText;
  std::string WebAddress;
  std::array<std::string, 6> Reserved;  // slots 3..8, read past and kept
  std::string F1Address;
  std::string ExitAddress;
  std::string EffectSet;

  std::string& Slot(int i);
  const std::string& Slot(int i) const;
  static const char* SlotName(int i);

  friend bool operator==(const PackageTexts&, const PackageTexts&) = default;
};

PackageHeader DecodeHeader(std::span<const std::uint8_t, kHeaderSize> bytes);
void EncodeHeader(const PackageHeader& header, std::span<std::uint8_t, kHeaderSize> bytes);
MemberEntry DecodeEntry(std::span<const std::uint8_t, kEntrySize> bytes);
void EncodeEntry(const MemberEntry& entry, std::span<std::uint8_t, kEntrySize> bytes);
PackageTrailer DecodeTrailer(std::span<const std::uint8_t, kTrailerSize> bytes);
std::array<std::uint8_t, kTrailerSize> EncodeTrailer(const PackageHeader& header);
// Twelve uint16 counts each followed by its bytes; a text over 65,535 bytes
// throws PackageError.
std::vector<std::uint8_t> EncodeTexts(const PackageTexts& texts);

// An extension field as text: up to the first NUL, or all five bytes.
std::string ExtString(const ExtField& ext);
// ".jpg" into the field, NUL-filled; throws PackageError when longer than 5.
ExtField MakeExt(std::string_view ext);
// Whether ext may become part of a file name: a dot and one to four ASCII
// letters or digits. Nothing else from a package ever reaches a path.
bool IsSafeExtension(std::string_view ext);

// Where the blocks lie in a file of FileSize bytes.
struct PackageLayout {
  std::int64_t FileSize = 0;         // S
  std::int64_t PackageStart = 0;     // P
  std::int64_t PictureBlock = 0;     // P + PreviewSize
  std::int64_t BackgroundStart = 0;  // P + PreviewSize + PictureBlockSize
  std::int64_t MusicBlock = 0;       // M
  std::int64_t TextBlock = 0;        // M + MusicBlockSize
  std::int64_t HeaderStart = 0;      // S - 114
};

// Locates the blocks and checks every size and count against the file before
// anything is read or allocated: the file is at most 2 GiB (offsets are
// int32), PackageSize lies between 114 and S, no block size or count is
// negative, the blocks end at or before the header, and each entry table
// fits inside its block. Throws PackageError naming the culprit.
PackageLayout LocatePackage(const PackageHeader& header, std::int64_t fileSize);

enum class MemberKind { Picture, Melody };

struct FileRange {
  std::int64_t Offset = 0;
  std::int64_t Size = 0;
};
// The file bytes of a member, or nullopt when it is empty or any of it lies
// outside the package (P to S).
std::optional<FileRange> MemberRange(const PackageLayout& layout, const MemberEntry& entry, MemberKind kind);

// Header values that the format leaves without meaning, made harmless once
// and for all in the loaded header: Seconds below 1 becomes 1 (and above
// 2,147,483 that, so Seconds x 1000 ms fits an int), EffectSpeed is clamped
// to 1..10, an ImageOrder other than 0..2 becomes 0 (sequential).
// GradientStyle is left alone: see GradientPainterStyle.
void NormalizeSettings(PackageHeader& header);
inline constexpr std::int32_t kMaxSeconds = 2147483;

// The gradient painter's style for the header's GradientStyle through
// GradientStyleMap; a style outside 1..8 gives a style the painter does not
// know, so the background is painted flat in GradientColor1, the window's
// own colour.
std::uint8_t GradientPainterStyle(std::int32_t gradientStyle);
inline constexpr std::uint8_t kFlatGradientStyle = 0xff;

}  // namespace slidesaver
