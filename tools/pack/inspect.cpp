// slidesaver-pack list, extract and verify: a saver's package as the player
// reads it.
#include <algorithm>
#include <cstdio>
#include <string>

#include "package/files.h"
#include "package/inspect.h"
#include "package/readdata.h"
#include "package/reader.h"
#include "platform/shell/codepage.h"
#include "platform/shell/dirs.h"
#include "tools/common/cli.h"
#include "tools/pack/pack.h"
#include "tools/pack/progress.h"

namespace tools {

namespace {

using slidesaver::MemberEntry;
using slidesaver::MemberKind;
using slidesaver::PackageInfo;

// The package of file, or a message that names the file once and says
// plainly when it is no saver at all.
PackageInfo ReadInfo(const std::string& file) {
  try {
    // Errors are rethrown as runtime_error with the file named in the message. NoPackageError gets
    // the not-a-saver wording, and any other PackageError the plain file prefix.
    return slidesaver::ReadPackageInfo(file);
  } catch (const slidesaver::NoPackageError& e) {
    throw std::runtime_error(NotASaver(file, e.what()));
  } catch (const slidesaver::PackageError& e) {
    throw std::runtime_error(AboutFile(file, e.what()));
  }
}

// The number of positionals must equal count exactly. Only the first one is returned, so extract
// reads its second argument itself.
const std::string& OnlyFile(const Args& args, std::size_t count, const char* usage) {
  if (args.Positional().size() != count)
    throw UsageError(std::string("usage: slidesaver-pack ") + usage, true);
  return args.Positional()[0];
}

// A text between quotes with its control characters escaped, so that every
// field stays on its line.
std::string Quoted(const std::string& utf8) {
  // Example: a tab becomes \t and byte 0x01 becomes \x01. Bytes of 0x80 and above pass unchanged,
  // so UTF-8 sequences stay whole.
  std::string out = "\"";
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          // Eight bytes hold the four characters of \xNN and the terminating NUL.
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02x", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string Colour(std::uint32_t c) {
  char s[40];
  // The low byte is printed first as red. Example: 0x00800000 prints as #000080 (0x00800000).
  std::snprintf(s, sizeof s, "#%02X%02X%02X (0x%08X)", c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff, c);
  return s;
}

void PrintTable(const char* title, const std::vector<MemberEntry>& table,
                const slidesaver::PackageLayout& layout, MemberKind kind) {
  // The count is printed even for an empty table, but the column headings only when there are
  // rows.
  std::printf("%s (%zu)\n", title, table.size());
  if (table.empty()) return;
  std::printf("  %5s %11s %11s  %-7s %s\n", "index", "offset", "size", "ext", "file offset");
  for (std::size_t i = 0; i < table.size(); ++i) {
    const MemberEntry& e = table[i];
    // A member whose range falls outside the file is still listed, marked "outside the package"
    // instead of failing, so a damaged table can be inspected. Refused extensions are flagged, not
    // skipped.
    const auto range = slidesaver::MemberRange(layout, e, kind);
    const std::string ext = slidesaver::ExtString(e.Ext);
    std::printf("  %5zu %11d %11d  %-7s %s%s\n", i, e.Offset, e.Size, Quoted(ext).c_str(),
                range ? std::to_string(range->Offset).c_str() : "outside the package",
                slidesaver::IsSafeExtension(ext) ? "" : " (extension refused)");
  }
}

}  // namespace

int PackList(const std::vector<std::string>& argv) {
  const Args args(argv, {}, {});
  const std::string& file = OnlyFile(args, 1, "list FILE");
  const PackageInfo info = ReadInfo(file);
  const slidesaver::PackageHeader& h = info.Header;
  std::printf("%s: %lld bytes, package at %lld\n", file.c_str(), static_cast<long long>(info.Layout.FileSize),
              static_cast<long long>(info.Layout.PackageStart));

  struct Field {
    const char* name;
    std::string value;
  };
  auto yes = [](bool b) { return std::string(b ? "yes" : "no"); };
  // ExeSize shows both the header's value and the stored size, so any disagreement between them is
  // visible.
  const Field fields[] = {
      {"PackageSize", std::to_string(h.PackageSize)},
      {"ExeSize", std::to_string(h.ExeSize) + " (stored " + std::to_string(info.StoredExeSize) + ")"},
      {"PictureCount", std::to_string(h.PictureCount)},
      {"MusicCount", std::to_string(h.MusicCount)},
      {"Seconds", std::to_string(h.Seconds)},
      {"ImageOrder", std::to_string(h.ImageOrder)},
      {"PictureBlockSize", std::to_string(h.PictureBlockSize)},
      {"BackgroundSize", std::to_string(h.BackgroundSize)},
      {"PreviewSize", std::to_string(h.PreviewSize)},
      {"MusicBlockSize", std::to_string(h.MusicBlockSize)},
      {"TextBlockSize", std::to_string(h.TextBlockSize)},
      {"GradientColor1", Colour(h.GradientColor1)},
      {"GradientColor2", Colour(h.GradientColor2)},
      {"GradientStyle", std::to_string(h.GradientStyle)},
      {"Stretch", yes(h.Stretch)},
      {"Resize", yes(h.Resize)},
      {"Loop", yes(h.Loop)},
      {"Mute", yes(h.Mute)},
      {"Shuffle", yes(h.Shuffle)},
      {"DesktopStart", yes(h.DesktopStart)},
      {"EffectSpeed", std::to_string(h.EffectSpeed)},
      {"BackgroundExt", Quoted(slidesaver::ExtString(h.BackgroundExt))},
  };
  std::printf("header\n");
  for (const Field& f : fields) std::printf("  %-17s %s\n", f.name, f.value.c_str());

  std::printf("texts\n");
  for (int i = 0; i < slidesaver::kTextSlots; ++i) {
    const std::string& text = info.Texts.Slot(i);
    // Slot 11 is shown as an effect list of numbers and ranges. The other slots are converted from
    // the ANSI code page to UTF-8 and quoted.
    const std::string shown = i == 11 ? FormatEffectList(text) : Quoted(shell::AnsiToUtf8(text));
    std::printf("  %2d %-12s %s\n", i, slidesaver::PackageTexts::SlotName(i), shown.c_str());
  }
  PrintTable("pictures", info.PictureTable, info.Layout, MemberKind::Picture);
  PrintTable("music", info.MusicTable, info.Layout, MemberKind::Melody);
  return 0;
}

int PackExtract(const std::vector<std::string>& argv) {
  const Args args(argv, {}, {});
  const std::string& file = OnlyFile(args, 2, "extract FILE DIR");
  const std::string dir = args.Positional()[1];
  const PackageInfo info = ReadInfo(file);
  // The directory and its parents are made before any member is copied; if that fails, nothing is
  // extracted.
  if (!shell::MakeDirectories(dir, 0755)) throw std::runtime_error("cannot make the directory " + dir);

  // A failed member is counted and the rest are still tried; any failure makes the exit status 1.
  int failures = 0;
  const std::size_t total = info.PictureTable.size() + info.MusicTable.size();
  Progress progress("members", static_cast<std::int64_t>(total));
  // On failure the partly written file is removed, so no truncated member is left in DIR. The bar
  // is cleared before each path is printed.
  auto extract = [&](const std::string& what, const std::string& name, auto&& copy) {
    const std::string path = dir + "/" + name;
    try {
      copy(path);
      progress.Clear();
      std::printf("%s\n", path.c_str());
    } catch (const std::exception& e) {
      shell::RemoveFile(path);
      std::fprintf(stderr, "slidesaver-pack: %s: %s\n", what.c_str(), e.what());
      ++failures;
    }
  };
  std::size_t done = 0;
  auto members = [&](const char* stem, const std::vector<MemberEntry>& table, MemberKind kind) {
    // Zero-padded to the widest index, at least three digits, so that the
    // names sort in table order.
    const int width =
        std::max<int>(3, static_cast<int>(std::to_string(table.empty() ? 0 : table.size() - 1).size()));
    for (std::size_t i = 0; i < table.size(); ++i) {
      // The bar is updated before each copy with the number of members begun so far.
      progress.Update(static_cast<std::int64_t>(done++));
      std::string index = std::to_string(i);
      index.insert(0, static_cast<std::size_t>(std::max(0, width - static_cast<int>(index.size()))), '0');
      const std::string ext = slidesaver::ExtString(table[i].Ext);
      // An extension that cannot name a file is left out of the name; the
      // copy then refuses the member anyway.
      extract(
          std::string(stem) + " " + index,
          std::string(stem) + "-" + index + (slidesaver::IsSafeExtension(ext) ? ext : ""),
          [&](const std::string& path) { slidesaver::CopyMember(file, info.Layout, table[i], kind, path); });
    }
  };

  const slidesaver::PackageHeader& h = info.Header;
  // The preview sits at the very start of the package and is written only when PreviewSize is
  // above zero. It is always named .bmp, matching the only preview format create accepts.
  if (h.PreviewSize > 0) {
    extract("preview", "preview.bmp", [&](const std::string& path) {
      slidesaver::CopyFileRange(file, path, info.Layout.PackageStart, h.PreviewSize);
    });
  }
  members("picture", info.PictureTable, MemberKind::Picture);
  if (h.BackgroundSize > 0) {
    const std::string ext = slidesaver::ExtString(h.BackgroundExt);
    extract("background", "background" + (slidesaver::IsSafeExtension(ext) ? ext : std::string()),
            [&](const std::string& path) {
              // With an unusable extension the file is named plain "background" and the copy
              // throws, so extract removes the file and counts the failure.
              if (!slidesaver::IsSafeExtension(ext))
                throw slidesaver::PackageError("BackgroundExt cannot name a file");
              slidesaver::CopyFileRange(file, path, info.Layout.BackgroundStart, h.BackgroundSize);
            });
  }
  members("music", info.MusicTable, MemberKind::Melody);
  progress.Finish();
  return failures == 0 ? 0 : 1;
}

int PackVerify(const std::vector<std::string>& argv) {
  const Args args(argv, {}, {});
  const std::string& file = OnlyFile(args, 1, "verify FILE");
  // The total starts at 0 and is supplied later by VerifyPackage's callback; -1 is passed in place
  // of a byte count.
  Progress progress("pictures", 0);
  const std::vector<std::string> problems =
      slidesaver::VerifyPackage(file, [&](std::size_t done, std::size_t total) {
        progress.Update(static_cast<std::int64_t>(done), -1, static_cast<std::int64_t>(total));
      });
  progress.Finish();
  // Each problem is printed on its own line, prefixed by the file's name, and the exit status is 1
  // when there are any.
  for (const std::string& p : problems) std::printf("slidesaver-pack: %s\n", AboutFile(file, p).c_str());
  if (problems.empty()) std::printf("slidesaver-pack: %s: the package is sound\n", file.c_str());
  return problems.empty() ? 0 : 1;
}

}  // namespace tools
