// Writing a saver: the player's bytes followed by a package. The authoring
// tool's half of the format.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "package/layout.h"
#include "platform/shell/files.h"

namespace slidesaver {

struct MemberSource {
  std::string Path;
  std::string Ext;  // ".jpg"; becomes the entry's Ext
};

struct PackageSpec {
  // The settings fields (Seconds, ImageOrder, GradientColor1/2,
  // GradientStyle, the flags, EffectSpeed); sizes, counts, ExeSize and
  // BackgroundExt are computed.
  PackageHeader Settings;
  PackageTexts Texts;
  std::string PreviewPath;  // empty: no preview
  std::vector<MemberSource> Pictures;
  std::optional<MemberSource> Background;
  std::vector<MemberSource> Music;
};

struct MemberSizes {
  std::int64_t Preview = 0;
  std::vector<std::int64_t> Pictures;
  std::int64_t Background = 0;
  std::vector<std::int64_t> Music;
};

struct PackagePlan {
  PackageHeader Header;
  std::vector<MemberEntry> PictureTable;
  std::vector<MemberEntry> MusicTable;
  std::vector<std::uint8_t> TextBlock;
};

// Lays the package out: members in the given order without gaps, entry
// tables at the head of their blocks, ExeSize the whole saver's size.
// Throws PackageError for an extension that is not a dot and one to four
// letters or digits, a text over 65,535 bytes, or a saver over 2 GiB.
PackagePlan PlanPackage(const PackageSpec& spec, const MemberSizes& sizes, std::int64_t playerSize);

// Writes the player and then the package to out, streaming every file
// through one 512 KiB buffer. Returns the header written. Throws
// PackageError or shell::FileError naming the file at fault.
// written is the bytes so far, called after each block copied.
using WriteProgress = std::function<void(std::int64_t written)>;
PackageHeader WriteSaver(shell::File& out, const std::string& playerPath, const PackageSpec& spec,
                         const WriteProgress& progress = {});

// The plan WriteSaver would follow, from the files' sizes alone: the 2 GiB
// limit and the extensions are checked before anything is read. Throws as
// PlanPackage, and shell::FileError for a file that cannot be opened.
PackagePlan PlanSaverFromFiles(const std::string& playerPath, const PackageSpec& spec);

}  // namespace slidesaver
