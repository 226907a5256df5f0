#include "package/inspect.h"

#include <exception>

#include "package/files.h"
#include "package/reader.h"
#include "package/readdata.h"
#include "platform/pictures/picture.h"
#include "platform/shell/codepage.h"

namespace slidesaver {

namespace {

// The tool's own temporary name, so that it never overwrites the file of a
// saver that runs at the same time.
constexpr const char kStem[] = "SSPACK";

// Copies a member out and decodes it; "" when it loads, else the reason.
template <typename Load>
std::string TryLoad(const std::string& ext, Load&& copyTo, pictures::PictureFormat format) {
  if (!IsSafeExtension(ext)) return "extension '" + ext + "' cannot name a file";
  try {
    const TempFileGuard copy(TempDirectory() + kStem + ext);
    copyTo(copy.Path());
    pictures::LoadPictureAs(copy.Path(), format);
    return "";
  } catch (const std::exception& e) {
    return e.what();
  }
}

}  // namespace

std::vector<std::string> VerifyPackage(
    const std::string& path, const std::function<void(std::size_t done, std::size_t total)>& progress) {
  std::vector<std::string> problems;
  PackageInfo info;
  try {
    info = ReadPackageInfo(path);
  } catch (const std::exception& e) {
    return {e.what()};
  }
  const PackageHeader& h = info.Header;
  const PackageLayout& l = info.Layout;

  struct Range {
    const char* name;
    std::int32_t value, lo, hi;
  };
  for (const Range& r : {Range{"Seconds", h.Seconds, 1, kMaxSeconds}, Range{"ImageOrder", h.ImageOrder, 0, 2},
                         Range{"EffectSpeed", h.EffectSpeed, 1, 10}, Range{"GradientStyle", h.GradientStyle, 1, 8}}) {
    if (r.value < r.lo || r.value > r.hi) {
      problems.push_back(std::string(r.name) + " " + std::to_string(r.value) + " is outside " +
                         std::to_string(r.lo) + ".." + std::to_string(r.hi));
    }
  }

  std::int64_t textBytes = 0;
  for (int i = 0; i < kTextSlots; ++i) textBytes += 2 + static_cast<std::int64_t>(info.Texts.Slot(i).size());
  if (l.TextBlock + textBytes != l.HeaderStart) {
    problems.push_back("the texts end " + std::to_string(l.HeaderStart - l.TextBlock - textBytes) +
                       " bytes before the header");
  }
  if (h.TextBlockSize != textBytes) {
    problems.push_back("TextBlockSize " + std::to_string(h.TextBlockSize) + " but the texts take " +
                       std::to_string(textBytes) + " bytes");
  }
  for (int slot : {0, 1, 2, 9, 10}) {
    if (!shell::IsValidAnsi(info.Texts.Slot(slot))) {
      problems.push_back(std::string(TSCVarSizeInfo::SlotName(slot)) + " is not GBK text");
    }
  }

  if (h.PreviewSize > 0) {
    const std::string why = TryLoad(
        ".BMP", [&](const std::string& to) { CopyFileRange(path, to, l.PackageStart, h.PreviewSize); },
        pictures::PictureFormat::Bmp);
    if (!why.empty()) problems.push_back("preview: " + why);
  }

  for (std::size_t i = 0; i < info.PictureTable.size(); ++i) {
    const MemberEntry& e = info.PictureTable[i];
    const std::string ext = ExtString(e.Ext);
    const std::string why = TryLoad(
        ext, [&](const std::string& to) { CopyMember(path, l, e, MemberKind::Picture, to); },
        pictures::FormatOfExtension(ext));
    if (!why.empty()) problems.push_back("picture " + std::to_string(i) + ": " + why);
    if (progress) progress(i + 1, info.PictureTable.size());
  }

  if (h.BackgroundSize != 0) {
    const std::string ext = ExtString(h.BackgroundExt);
    const std::string why = TryLoad(
        ext, [&](const std::string& to) { CopyFileRange(path, to, l.BackgroundStart, h.BackgroundSize); },
        pictures::FormatOfExtension(ext));
    if (!why.empty()) problems.push_back("background: " + why);
  }

  for (std::size_t i = 0; i < info.MusicTable.size(); ++i) {
    const MemberEntry& e = info.MusicTable[i];
    const std::string ext = ExtString(e.Ext);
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
