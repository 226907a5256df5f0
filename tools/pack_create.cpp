// slidesaver-pack create: the player followed by a package made from the
// command line. Every input is checked before the first byte is written, and
// a failed run leaves no output behind.
#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "package/files.h"
#include "package/layout.h"
#include "package/reader.h"
#include "package/writer.h"
#include "platform/pictures/imagefile.h"
#include "platform/pictures/picture.h"
#include "platform/shell/codepage.h"
#include "platform/shell/dirs.h"
#include "platform/shell/files.h"
#include "platform/shell/utf8path.h"
#include "tools/cli.h"
#include "tools/pack.h"
#include "tools/pack_preview.h"
#include "tools/progress.h"

namespace tools {

namespace {

using slidesaver::MemberSource;
using slidesaver::PackageSpec;

// What the player plays through SDL_mixer; an author who packs anything else
// would only find out when the saver stays silent.
constexpr std::array<const char*, 12> kMusicExtensions = {"wav",  "mid",  "midi", "rmi", "mp3", "ogg",
                                                          "flac", "opus", "mod",  "xm",  "s3m", "it"};

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string ExtensionOf(const std::string& path) {
  return shell::Utf8Name(shell::Utf8Path(path).extension());
}

// The length of the UTF-8 sequence that starts with lead, 0 if none does.
std::size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xe0) == 0xc0) return 2;
  if ((lead & 0xf0) == 0xe0) return 3;
  if ((lead & 0xf8) == 0xf0) return 4;
  return 0;
}

// Symbols About texts are full of that GBK lacks, and what stands in for
// them; the author is told of each.
struct StandIn {
  const char* symbol;
  const char* text;
};
constexpr std::array<StandIn, 7> kStandIns = {{
    {"\u00a9", "(C)"},
    {"\u00ae", "(R)"},
    {"\u2122", "TM"},
    {"\u2022", "*"},
    {"\u00ab", "<<"},
    {"\u00bb", ">>"},
    {"\u00bd", "1/2"},
}};

// Command-line text (UTF-8) as package text (GBK). A symbol GBK lacks gets
// its stand-in and a warning naming the text; any other character GBK
// cannot hold is an error naming the text and the character.
std::string ToAnsi(const std::string& utf8, const std::string& option) {
  std::optional<std::string> ansi = shell::Utf8ToAnsi(utf8);
  if (!ansi) {
    std::string text, replaced;
    for (std::size_t i = 0; i < utf8.size();) {
      const std::size_t n = Utf8Length(static_cast<unsigned char>(utf8[i]));
      if (n == 0 || i + n > utf8.size()) throw UsageError(option + ": the text is not UTF-8");
      const std::string ch = utf8.substr(i, n);
      i += n;
      if (n == 1 || shell::Utf8ToAnsi(ch)) {
        text += ch;
        continue;
      }
      const auto standIn =
          std::find_if(kStandIns.begin(), kStandIns.end(), [&](const StandIn& s) { return ch == s.symbol; });
      if (standIn == kStandIns.end()) {
        std::uint32_t cp = static_cast<unsigned char>(ch[0]) & (0x7f >> n);
        for (std::size_t k = 1; k < ch.size(); ++k) cp = cp << 6 | (static_cast<unsigned char>(ch[k]) & 0x3f);
        char code[16] = "";
        std::snprintf(code, sizeof code, " (U+%04X)", static_cast<unsigned>(cp));
        throw UsageError(option + ": '" + ch + "'" + code + " cannot be written in GBK");
      }
      text += standIn->text;
      replaced += std::string(replaced.empty() ? "" : ", ") + "'" + ch + "', written '" + standIn->text + "'";
    }
    ansi = shell::Utf8ToAnsi(text);
    if (!ansi) throw UsageError(option + ": the text is not UTF-8");
    std::fprintf(stderr, "slidesaver-pack: warning: %s: GBK lacks %s\n", option.c_str(), replaced.c_str());
  }
  if (ansi->size() > 0xffff) throw UsageError(option + ": the text is longer than 65535 bytes in GBK");
  return *ansi;
}

// The title: --title as given, else the output file's name; a name GBK
// cannot hold (Korean, emoji) gives a title with those characters made '_',
// and says so.
std::string TitleText(const Args& args, const std::string& out) {
  if (const auto title = args.Get("title")) return ToAnsi(*title, "--title");
  const std::string stem = shell::Utf8Name(shell::Utf8Path(out).stem());
  const std::string source = "the title taken from the output name '" + stem + "'";
  try {
    return ToAnsi(stem, source);
  } catch (const UsageError&) {
  }
  std::string safe;
  for (std::size_t i = 0; i < stem.size();) {
    const std::size_t n = std::max<std::size_t>(1, Utf8Length(static_cast<unsigned char>(stem[i])));
    const std::string ch = stem.substr(i, n);
    i += n;
    safe += ch.size() == n && shell::Utf8ToAnsi(ch) ? ch : "_";
  }
  std::fprintf(stderr,
               "slidesaver-pack: warning: GBK cannot hold %s; the saver is titled '%s' (choose one with "
               "--title TEXT)\n",
               source.c_str(), safe.c_str());
  return ToAnsi(safe, source);
}

// Only regular files are read: a FIFO would block us forever, and a device
// or a directory is never a picture or a melody.
void CheckRegularFile(const std::string& path, const std::string& what) {
  int error = 0;
  const char* kind = nullptr;
  switch (shell::KindOf(path, &error)) {
    case shell::FileKind::Regular: return;
    case shell::FileKind::Missing: throw std::runtime_error(what + " " + path + ": " + std::strerror(error));
    case shell::FileKind::Fifo: kind = "a FIFO"; break;
    case shell::FileKind::Directory: kind = "a directory"; break;
    case shell::FileKind::Device: kind = "a device"; break;
    case shell::FileKind::Other: kind = "a socket or other special file"; break;
  }
  throw std::runtime_error(what + " " + path + ": not a regular file (" + kind + ")");
}

// A picture file's extension, checked; its content is decoded later by
// DecodeCheck, once every file's size is known to fit.
MemberSource PictureSource(const std::string& path, const std::string& what) {
  const std::string ext = ExtensionOf(path);
  const pictures::PictureFormat format = pictures::FormatOfExtension(ext);
  if (format == pictures::PictureFormat::Unknown || !slidesaver::IsSafeExtension(ext)) {
    throw UsageError(what + " " + path + ": unknown picture extension '" + ext +
                     "' (use .bmp .ico .gif .png .jpg .jpeg .jpe .jfif .wmf .emf)");
  }
  CheckRegularFile(path, what);
  return {path, ext};
}

// Decodes a picture once, so a broken one is found now and not on
// somebody's screen.
void DecodeCheck(const MemberSource& source, const std::string& what) {
  const pictures::PictureFormat format = pictures::FormatOfExtension(source.Ext);
  try {
    pictures::LoadPictureAs(source.Path, format);
  } catch (const std::exception& e) {
    throw std::runtime_error(what + " " + source.Path + ": " + e.what());
  }
}

MemberSource CheckedMelody(const std::string& path) {
  const std::string ext = ExtensionOf(path);
  const std::string name = Lower(ext.empty() ? ext : ext.substr(1));
  if (!slidesaver::IsSafeExtension(ext) ||
      std::find_if(kMusicExtensions.begin(), kMusicExtensions.end(),
                   [&](const char* e) { return name == e; }) == kMusicExtensions.end()) {
    throw UsageError("--music " + path + ": unknown music extension '" + ext +
                     "' (use .wav .mid .midi .rmi .mp3 .ogg .flac .opus .mod .xm .s3m .it)");
  }
  CheckRegularFile(path, "--music");
  return {path, ext};
}

std::int32_t ParseOrder(const std::string& text) {
  static constexpr std::array<const char*, 3> kOrders = {"sequential", "random", "shuffle"};
  for (std::size_t i = 0; i < kOrders.size(); ++i) {
    if (text == kOrders[i]) return static_cast<std::int32_t>(i);
  }
  throw UsageError("--order: '" + text + "' is not sequential, random or shuffle");
}

// The player by its name on this system: beside this program (an installed
// pair), in the build tree's app/ beside our tools/ folder (a program run
// from where it was built), else on PATH. Without one, the error names
// every place tried.
std::string DefaultPlayer() {
  const std::string player = shell::SaverFileName("slidesaver");
  const std::string_view separators = shell::PathSeparators();
  const char listSeparator = shell::SearchPathSeparator();
  const std::string self = shell::ExecutablePath();
  const std::string dir = self.substr(0, self.find_last_of(separators) + 1);
  const std::size_t up = dir.size() >= 2 ? dir.find_last_of(separators, dir.size() - 2) : std::string::npos;
  const std::string parent = up == std::string::npos ? dir + "../" : dir.substr(0, up + 1);
  const std::string candidates[] = {dir + player, parent + "app/" + player};
  auto isFile = [](const std::string& path) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(shell::Utf8Path(path), ignored);
  };
  for (const std::string& candidate : candidates) {
    if (isFile(candidate)) return candidate;
  }
  const char* path = std::getenv("PATH");
  const std::string dirs = path != nullptr ? path : "";
  for (std::size_t start = 0; start < dirs.size();) {
    const std::size_t end = std::min(dirs.find(listSeparator, start), dirs.size());
    const std::string entry = dirs.substr(start, end - start);
    start = end + 1;
    // A relative entry would pick up whatever lies in the current folder.
    if (entry.empty() || !shell::Utf8Path(entry).is_absolute()) continue;
    if (isFile(entry + "/" + player)) return entry + "/" + player;
  }
  throw std::runtime_error("no player found: tried " + candidates[0] + ", " + candidates[1] + " and " +
                           player + " on PATH (give one with --player FILE)");
}

void CheckPlayer(const std::string& path) {
  try {
    CheckRegularFile(path, "player");
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string(e.what()) + " (give one with --player FILE)");
  }
  shell::File player = [&] {
    try {
      return shell::File::OpenRead(path);
    } catch (const shell::FileError& e) {
      throw std::runtime_error(std::string("player: ") + e.what() + " (give one with --player FILE)");
    }
  }();
  const std::int64_t size = player.Size();
  if (size == 0) throw std::runtime_error("player " + path + " is empty");
  if (size >= slidesaver::kMagicSize) {
    std::array<char, slidesaver::kMagicSize> tail{};
    player.ReadAt(size - slidesaver::kMagicSize, tail.data(), tail.size());
    if (std::string_view(tail.data(), tail.size()) == slidesaver::kMagic) {
      throw std::runtime_error("player " + path + " already carries a package; give the bare player");
    }
  }
}

}  // namespace

int PackCreate(const std::vector<std::string>& argv) {
  const Args args(argv,
                  {"o", "player", "title", "about", "web", "f1", "exit", "effects", "seconds", "order",
                   "speed", "color1", "color2", "gradient", "preview", "background", "music"},
                  {"stretch", "resize", "loop", "mute", "shuffle-music", "desktop-start", "no-preview"});
  const std::string out = args.Require("o");

  PackageSpec spec;
  slidesaver::PackageHeader& s = spec.Settings;
  s.Seconds = args.Int("seconds", 10, 1, slidesaver::kMaxSeconds);
  s.ImageOrder = ParseOrder(args.Get("order").value_or("sequential"));
  s.EffectSpeed = args.Int("speed", 5, 1, 10);
  s.GradientStyle = args.Int("gradient", 1, 1, 8);
  s.GradientColor1 = ParseColor(args.Get("color1").value_or("#000000"), "--color1");
  s.GradientColor2 = ParseColor(args.Get("color2").value_or("#000080"), "--color2");
  s.Stretch = args.Has("stretch");
  s.Resize = args.Has("resize");
  s.Loop = args.Has("loop");
  s.Mute = args.Has("mute");
  s.Shuffle = args.Has("shuffle-music");
  s.DesktopStart = args.Has("desktop-start");

  spec.Texts.Title = TitleText(args, out);
  spec.Texts.AboutText = ToAnsi(args.Get("about").value_or(""), "--about");
  spec.Texts.WebAddress = ToAnsi(args.Get("web").value_or(""), "--web");
  spec.Texts.F1Address = ToAnsi(args.Get("f1").value_or(""), "--f1");
  spec.Texts.ExitAddress = ToAnsi(args.Get("exit").value_or(""), "--exit");
  spec.Texts.EffectSet = ParseEffectList(args.Get("effects").value_or("1-102"));

  if (const auto preview = args.Get("preview")) {
    if (args.Has("no-preview")) throw UsageError("--preview and --no-preview exclude each other");
    if (Lower(ExtensionOf(*preview)) != ".bmp") {
      throw UsageError("--preview " + *preview + ": the preview must be a .bmp file");
    }
    CheckRegularFile(*preview, "--preview");
    spec.PreviewPath = *preview;
  }
  if (const auto background = args.Get("background"))
    spec.Background = PictureSource(*background, "--background");
  for (const std::string& m : args.All("music")) spec.Music.push_back(CheckedMelody(m));
  for (const std::string& p : args.Positional()) spec.Pictures.push_back(PictureSource(p, "picture"));
  if (spec.Pictures.empty()) {
    std::fprintf(stderr, "slidesaver-pack: warning: no pictures: the saver shows only its background%s\n",
                 spec.Music.empty() ? "" : " while its music plays");
  }

  const std::optional<std::string> givenPlayer = args.Get("player");
  const std::string player = givenPlayer ? *givenPlayer : DefaultPlayer();
  CheckPlayer(player);
  // Sizes first: a saver over 2 GiB is refused before anything is decoded.
  slidesaver::PlanSaverFromFiles(player, spec);

  if (!spec.PreviewPath.empty()) {
    try {
      pictures::LoadBitmapFile(spec.PreviewPath);
    } catch (const std::exception& e) {
      throw std::runtime_error("--preview " + spec.PreviewPath + ": " + e.what());
    }
  }
  if (spec.Background) DecodeCheck(*spec.Background, "--background");
  Progress progress("pictures", static_cast<std::int64_t>(spec.Pictures.size()));
  for (std::size_t i = 0; i < spec.Pictures.size(); ++i) {
    DecodeCheck(spec.Pictures[i], "picture");
    progress.Update(static_cast<std::int64_t>(i + 1));
  }

  // Without a preview the display settings' pane would stay black: draw
  // the first picture as the saver will show it.
  std::optional<slidesaver::TempFileGuard> drawnPreview;
  if (spec.PreviewPath.empty() && !args.Has("no-preview")) {
    drawnPreview.emplace(out + ".preview.bmp");
    std::string error;
    if (!pictures::SaveImageFile(DrawPreview(spec), drawnPreview->Path(), &error)) {
      throw std::runtime_error("cannot draw the preview: " + error);
    }
    spec.PreviewPath = drawnPreview->Path();
    slidesaver::PlanSaverFromFiles(player, spec);
    std::printf("preview: %s over the background, %dx%d (--preview FILE gives one, --no-preview none)\n",
                spec.Pictures.empty() ? "nothing" : ("the first picture, " + spec.Pictures[0].Path).c_str(),
                kPreviewWidth, kPreviewHeight);
  }

  // Written beside OUT and renamed over it only when complete.
  const std::string part = out + ".part";
  try {
    shell::File file = shell::File::CreateNoFollow(part);
    const auto pictureCount = static_cast<std::int64_t>(spec.Pictures.size());
    const slidesaver::PackageHeader header = slidesaver::WriteSaver(
        file, player, spec, [&](std::int64_t written) { progress.Update(pictureCount, written); });
    file.Close();
    if (!shell::MakeExecutable(part)) throw std::runtime_error("cannot make " + out + " executable");
    if (!shell::RenameOver(part, out)) throw std::runtime_error("cannot write " + out);
    progress.Finish();
    std::printf("%s: %d pictures, %d melodies, %d bytes (package %d bytes)\n", out.c_str(),
                header.PictureCount, header.MusicCount, header.ExeSize, header.PackageSize);
  } catch (...) {
    shell::RemoveFile(part);
    throw;
  }
  return 0;
}

std::string ParseEffectList(const std::string& text) {
  std::string set;
  if (text.empty() || text == "none") return set;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string item = text.substr(start, comma - start);
    const std::size_t dash = item.find('-', 1);
    const int lo = ParseInt(item.substr(0, dash), "--effects", 0, 108);
    const int hi = dash == std::string::npos ? lo : ParseInt(item.substr(dash + 1), "--effects", lo, 108);
    for (int e = lo; e <= hi; ++e) set.push_back(static_cast<char>(e));
    start = comma + 1;
  }
  return set;
}

std::string FormatEffectList(const std::string& set) {
  std::string out;
  for (std::size_t i = 0; i < set.size();) {
    const int first = static_cast<unsigned char>(set[i]);
    std::size_t j = i;
    while (j + 1 < set.size() &&
           static_cast<unsigned char>(set[j + 1]) == static_cast<unsigned char>(set[j]) + 1)
      ++j;
    if (!out.empty()) out += ',';
    out += std::to_string(first);
    if (j > i) {
      out += '-';
      out += std::to_string(static_cast<unsigned char>(set[j]));
    }
    i = j + 1;
  }
  return out.empty() ? "none" : out;
}

}  // namespace tools
