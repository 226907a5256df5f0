// The road from inputs to a saver file that both authoring front ends take.
// Every input is checked before the first byte is written, and a failed or
// cancelled run leaves no output behind and the old file untouched.
#include "tools/common/savermake.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

#include "package/files.h"
#include "package/reader.h"
#include "platform/pictures/imagefile.h"
#include "platform/pictures/picture.h"
#include "platform/shell/codepage.h"
#include "platform/shell/dirs.h"
#include "platform/shell/files.h"
#include "platform/shell/utf8path.h"
#include "raster/shrink.h"
#include "tools/common/base_letters.h"
#include "tools/common/cli.h"
#include "tools/common/pack_preview.h"
#ifdef SLIDESAVER_PHOTOS
#include "tools/common/photos/photos.h"
#endif

namespace tools {

namespace {

using slidesaver::MemberSource;

// Players play these through SDL_mixer; an author who packs anything else
// would only find out when the saver stays silent.
constexpr std::array<const char*, 12> kMusicExtensions = {"wav",  "mid",  "midi", "rmi", "mp3", "ogg",
                                                          "flac", "opus", "mod",  "xm",  "s3m", "it"};

std::string Lower(std::string s) {
  // The cast to unsigned char keeps std::tolower defined for bytes of 0x80 and above.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// The length of the UTF-8 sequence that starts with lead, 0 if none does.
std::size_t Utf8Length(unsigned char lead) {
  // A continuation byte (0x80 to 0xbf) or a byte of 0xf8 and above gives 0, which callers treat as
  // an invalid byte.
  if (lead < 0x80) return 1;
  if ((lead & 0xe0) == 0xc0) return 2;
  if ((lead & 0xf0) == 0xe0) return 3;
  if ((lead & 0xf8) == 0xf0) return 4;
  return 0;
}

std::uint32_t CodePointOf(const std::string& ch) {
  const std::size_t n = ch.size();
  // 0x7f >> n masks the lead byte's payload: 0x1f for 2 bytes, 0x0f for 3 and 0x07 for 4. For
  // example, "é" (C3 A9) gives 0x03 << 6 | 0x29, which is 0xE9.
  std::uint32_t cp = static_cast<unsigned char>(ch[0]) & (n == 1 ? 0x7f : 0x7f >> n);
  for (std::size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(ch[k]) & 0x3f);
  return cp;
}

// A letter with marks GBK lacks is written as its plain letter ("Noël" as
// "Noel"); GBK's own accented letters (pinyin's é, ü, à ...) never get here.
std::string BaseLetterOf(std::uint32_t codePoint) {
  const auto* end = std::end(kBaseLetters);
  const auto* at = std::lower_bound(std::begin(kBaseLetters), end, codePoint,
                                    [](const BaseLetter& l, std::uint32_t cp) { return l.CodePoint < cp; });
  return at != end && at->CodePoint == codePoint ? std::string(1, at->Base) : std::string();
}

std::string SavedBytes(std::int64_t before, std::int64_t after) {
  // Equal sizes give "0 bytes saved".
  if (after > before) return std::to_string(after - before) + " bytes more";
  return std::to_string(before - after) + " bytes saved";
}

void CheckPlayer(const std::string& path) {
  try {
    CheckRegularFile(path, "player");
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string(e.what()) + " (give one with --player FILE)");
  }
  // The lambda is called at once, so an open error is rethrown with the --player hint while the
  // file stays a plain local.
  shell::File player = [&] {
    try {
      return shell::File::OpenRead(path);
    } catch (const shell::FileError& e) {
      throw std::runtime_error(std::string("player: ") + e.what() + " (give one with --player FILE)");
    }
  }();
  const std::int64_t size = player.Size();
  if (size == 0) throw std::runtime_error("player " + path + " is empty");
  // A file shorter than the magic cannot carry a package, so its tail is not read.
  if (size >= slidesaver::kMagicSize) {
    std::array<char, slidesaver::kMagicSize> tail{};
    player.ReadAt(size - slidesaver::kMagicSize, tail.data(), tail.size());
    if (std::string_view(tail.data(), tail.size()) == slidesaver::kMagic) {
      throw std::runtime_error("player " + path + " already carries a package; give the bare player");
    }
  }
}

bool IsFile(const std::string& path) {
  std::error_code ignored;
  // The error_code overload makes a missing or unreadable path count as false instead of throwing.
  return std::filesystem::is_regular_file(shell::Utf8Path(path), ignored);
}

// The running program's folder with a trailing separator, and the one above.
std::pair<std::string, std::string> SelfFolders() {
  const std::string_view separators = shell::PathSeparators();
  const std::string self = shell::ExecutablePath();
  // dir keeps the last separator. If the path has no separator, npos + 1 gives 0 and dir is empty.
  const std::string dir = self.substr(0, self.find_last_of(separators) + 1);
  // The search starts before dir's trailing separator. For example, "/opt/s/bin/tool" gives dir
  // "/opt/s/bin/" and parent "/opt/s/". Without a second separator, the parent becomes dir +
  // "../".
  const std::size_t up = dir.size() >= 2 ? dir.find_last_of(separators, dir.size() - 2) : std::string::npos;
  const std::string parent = up == std::string::npos ? dir + "../" : dir.substr(0, up + 1);
  return {dir, parent};
}

bool IsPhoto(const std::string& ext) {
#ifdef SLIDESAVER_PHOTOS
  return photos::IsPhotoExtension(ext);
#else
  (void)ext;
  return false;
#endif
}

#ifdef SLIDESAVER_PHOTOS
// Photos converted on every core, in the order given, while the caller
// takes each one as it needs it. A converted photo is written beside the
// saver; whatever the caller has not taken when this ends is removed.
class PhotoConverter {
 public:
  // The path of the converted file, its ".jpg" or ".png" extension, and the line reporting what
  // the photo became.
  struct Result {
    std::string Path, Extension, Line;
  };

  // One slot per input; an empty path is no photo.
  PhotoConverter(const std::string& out, std::vector<std::string> paths)
      : out_(out), paths_(std::move(paths)), slots_(paths_.size()) {
    const auto count = static_cast<unsigned>(
        std::count_if(paths_.begin(), paths_.end(), [](const std::string& p) { return !p.empty(); }));
    // Workers are capped at the number of photos, so no photos means no threads. A
    // hardware_concurrency of 0 counts as one core.
    const unsigned workers = std::min(count, std::max(1u, std::thread::hardware_concurrency()));
    for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
  }

  ~PhotoConverter() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    // stop_ is checked only between photos, so each worker finishes the one it holds before join
    // returns.
    for (std::thread& w : workers_) w.join();
    for (const Slot& s : slots_) {
      // A slot that was taken belongs to the caller. Slots that failed have no Path, so nothing is
      // removed for them.
      if (s.done && !s.taken && !s.result.Path.empty()) shell::RemoveFile(s.result.Path);
    }
  }

  PhotoConverter(const PhotoConverter&) = delete;
  PhotoConverter& operator=(const PhotoConverter&) = delete;

  // Waits for slot i's photo; throws std::runtime_error naming `what` and
  // the file when it could not be converted.
  Result Take(std::size_t i, const std::string& what) {
    // Only slots given a path are ever filled, so Take must be called only for those. The slot is
    // marked taken even when it holds an error.
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return slots_[i].done; });
    slots_[i].taken = true;
    if (!slots_[i].error.empty()) throw std::runtime_error(what + " " + slots_[i].error);
    return slots_[i].result;
  }

 private:
  struct Slot {
    bool done = false, taken = false;
    Result result;
    std::string error;
  };

  // The next index is claimed under the lock, skipping empty paths. The conversion itself runs
  // outside the lock, so photos convert at the same time.
  void Work() {
    for (;;) {
      std::size_t i = 0;
      {
        std::lock_guard lock(mutex_);
        while (next_ < paths_.size() && paths_[next_].empty()) ++next_;
        if (stop_ || next_ >= paths_.size()) return;
        i = next_++;
      }
      Slot slot;
      slot.done = true;
      try {
        const photos::Converted c = photos::ConvertPhoto(paths_[i]);
        // The index makes the name unique per slot. For example, out "s.scr" with slot 3 gives
        // "s.scr.photo-3.jpg".
        const std::string to = out_ + ".photo-" + std::to_string(i) + c.Extension;
        shell::File file = shell::File::CreateNoFollow(to);
        slot.result = {to, c.Extension, photos::ConversionLine(paths_[i], c)};
        try {
          file.Write(c.Bytes.data(), c.Bytes.size());
          file.Close();
        } catch (...) {
          shell::RemoveFile(to);
          throw;
        }
      } catch (const std::exception& e) {
        slot.result = {};
        slot.error = AboutFile(paths_[i], e.what());
      }
      {
        std::lock_guard lock(mutex_);
        // The whole slot is published at once under the lock. notify_all is needed because a Take
        // may be waiting on any slot.
        slots_[i] = std::move(slot);
      }
      done_.notify_all();
    }
  }

  const std::string out_;
  const std::vector<std::string> paths_;
  std::vector<Slot> slots_;
  std::size_t next_ = 0;
  bool stop_ = false;
  std::mutex mutex_;
  std::condition_variable done_;
  std::vector<std::thread> workers_;
};
#endif

}  // namespace

void CheckRegularFile(const std::string& path, const std::string& what) {
  int error = 0;
  const char* kind = nullptr;
  switch (shell::KindOf(path, &error)) {
    case shell::FileKind::Regular: return;
    // error is filled and read only for a missing path.
    case shell::FileKind::Missing: throw std::runtime_error(what + " " + path + ": " + std::strerror(error));
    case shell::FileKind::Fifo: kind = "a FIFO"; break;
    case shell::FileKind::Directory: kind = "a directory"; break;
    case shell::FileKind::Device: kind = "a device"; break;
    case shell::FileKind::Other: kind = "a socket or other special file"; break;
  }
  throw std::runtime_error(what + " " + path + ": not a regular file (" + kind + ")");
}

const std::vector<StandIn>& StandIns() {
  static const std::vector<StandIn> standIns = {
      {"\u00a9", "(C)"}, {"\u00ae", "(R)"}, {"\u2122", "TM"},  {"\u2022", "*"},
      {"\u00ab", "<<"},  {"\u00bb", ">>"},  {"\u00bd", "1/2"},
  };
  return standIns;
}

std::vector<AnsiFlaw> AnsiFlaws(const std::string& utf8) {
  std::vector<AnsiFlaw> flaws;
  // If the whole text converts, there are no flaws. Single-byte characters are never reported,
  // only invalid bytes and multi-byte characters that fail on their own.
  if (shell::Utf8ToAnsi(utf8)) return flaws;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t n = Utf8Length(static_cast<unsigned char>(utf8[i]));
    if (n == 0 || i + n > utf8.size()) {
      flaws.push_back({i, 1, utf8.substr(i, 1), "", 0xfffd});
      ++i;
      continue;
    }
    const std::string ch = utf8.substr(i, n);
    if (n > 1 && !shell::Utf8ToAnsi(ch)) {
      const auto& table = StandIns();
      const auto standIn =
          std::find_if(table.begin(), table.end(), [&](const StandIn& s) { return ch == s.symbol; });
      const std::uint32_t cp = CodePointOf(ch);
      flaws.push_back({i, n, ch, standIn == table.end() ? BaseLetterOf(cp) : standIn->text, cp});
    }
    i += n;
  }
  return flaws;
}

std::string ToAnsi(const std::string& utf8, const std::string& what, std::vector<std::string>* warnings) {
  std::optional<std::string> ansi = shell::Utf8ToAnsi(utf8);
  if (!ansi) {
    const std::vector<AnsiFlaw> flaws = AnsiFlaws(utf8);
    std::string text, replaced;
    std::size_t from = 0;
    for (const AnsiFlaw& f : flaws) {
      // This shape marks an invalid byte. A real U+FFFD character is 3 bytes long, so it gets the
      // "cannot be written in GBK" message instead.
      if (f.CodePoint == 0xfffd && f.Length == 1 && f.StandIn.empty()) {
        throw UsageError(what + ": the text is not UTF-8");
      }
      if (f.StandIn.empty()) {
        char code[16] = "";
        std::snprintf(code, sizeof code, " (U+%04X)", static_cast<unsigned>(f.CodePoint));
        throw UsageError(what + ": '" + f.Character + "'" + code + " cannot be written in GBK");
      }
      text += utf8.substr(from, f.Offset - from) + f.StandIn;
      from = f.Offset + f.Length;
      replaced +=
          std::string(replaced.empty() ? "" : ", ") + "'" + f.Character + "', written '" + f.StandIn + "'";
    }
    text += utf8.substr(from);
    ansi = shell::Utf8ToAnsi(text);
    if (!ansi) throw UsageError(what + ": the text is not UTF-8");
    // A short one-line text is shown whole as it is written.
    const bool shown = text.size() <= 80 && text.find_first_of("\r\n") == std::string::npos;
    if (warnings != nullptr)
      warnings->push_back(what + ": GBK lacks " + replaced + (shown ? ": \"" + text + "\"" : ""));
  }
  // The limit applies to the length after conversion to GBK, not to the UTF-8 length.
  if (ansi->size() > 0xffff) throw UsageError(what + ": the text is longer than 65535 bytes in GBK");
  return *ansi;
}

std::string TitleFromFileName(const std::string& path, std::vector<std::string>* warnings) {
  const std::string stem = shell::Utf8Name(shell::Utf8Path(path).stem());
  const std::string source = "the title taken from the output name '" + stem + "'";
  try {
    return ToAnsi(stem, source, warnings);
  } catch (const UsageError&) {
  }
  std::string safe;
  for (std::size_t i = 0; i < stem.size();) {
    // std::max steps over an invalid byte one at a time. A sequence cut off by the end of the text
    // is shorter than n and becomes "_".
    const std::size_t n = std::max<std::size_t>(1, Utf8Length(static_cast<unsigned char>(stem[i])));
    const std::string ch = stem.substr(i, n);
    i += n;
    safe += ch.size() == n && shell::Utf8ToAnsi(ch) ? ch : "_";
  }
  if (warnings != nullptr) {
    warnings->push_back("GBK cannot hold " + source + "; the saver is titled '" + safe +
                        "' (choose one with --title TEXT)");
  }
  // This can still throw when safe is more than 65535 bytes in GBK.
  return ToAnsi(safe, source, warnings);
}

bool IsMusicExtension(const std::string& ext) {
  // ext carries its dot, which substr(1) drops. The comparison ignores case, so ".MP3" counts as
  // music.
  const std::string name = Lower(ext.empty() ? ext : ext.substr(1));
  return slidesaver::IsSafeExtension(ext) &&
         std::find_if(kMusicExtensions.begin(), kMusicExtensions.end(),
                      [&](const char* e) { return name == e; }) != kMusicExtensions.end();
}

std::string ExtensionOf(const std::string& path) {
  return shell::Utf8Name(shell::Utf8Path(path).extension());
}

bool IsPictureExtension(const std::string& ext) {
  // A photo extension is accepted only when built with photo support, and every extension must
  // also pass IsSafeExtension.
  return (pictures::FormatOfExtension(ext) != pictures::PictureFormat::Unknown || IsPhoto(ext)) &&
         slidesaver::IsSafeExtension(ext);
}

MemberSource PictureSource(const std::string& path, const std::string& what) {
  const std::string ext = ExtensionOf(path);
  // The extension is checked before the file is touched. The returned source keeps the path and
  // extension as given.
  if (!IsPictureExtension(ext)) {
    throw UsageError(what + " " + path + ": unknown picture extension '" + ext + "' (use " +
                     PictureExtensions() + ")");
  }
  CheckRegularFile(path, what);
  return {path, ext};
}

MemberSource MelodySource(const std::string& path, const std::string& what) {
  const std::string ext = ExtensionOf(path);
  if (!IsMusicExtension(ext)) {
    throw UsageError(what + " " + path + ": unknown music extension '" + ext +
                     "' (use .wav .mid .midi .rmi .mp3 .ogg .flac .opus .mod .xm .s3m .it)");
  }
  CheckRegularFile(path, what);
  return {path, ext};
}

std::string PictureExtensions() {
  std::string list = ".bmp .ico .gif .png .jpg .jpeg .jpe .jfif .wmf .emf";
#ifdef SLIDESAVER_PHOTOS
  list += std::string(" ") + photos::kPhotoExtensions;
#endif
  return list;
}

void DecodeCheck(const MemberSource& source, const std::string& what) {
  const pictures::PictureFormat format = pictures::FormatOfExtension(source.Ext);
  try {
#ifdef SLIDESAVER_PHOTOS
    if (IsPhoto(source.Ext)) {
      // The photo is fully decoded only to prove it can be decoded, and the result is discarded.
      photos::LoadPhoto(source.Path);
      return;
    }
#endif
    pictures::LoadPictureAs(source.Path, format);
  } catch (const std::exception& e) {
    // Any decoder error is rethrown with the caller's label and the file's name.
    throw std::runtime_error(what + " " + AboutFile(source.Path, e.what()));
  }
}

std::string PictureFileProblem(const std::string& path) {
  try {
    DecodeCheck(PictureSource(path, "picture"), "picture");
    // An empty string means the picture was accepted.
    return "";
  } catch (const std::exception& e) {
    return e.what();
  }
}

raster::Point FitInside(int width, int height, int maxWidth, int maxHeight) {
  const std::int64_t w = width, h = height;
  // A limit of 0 or less leaves that side unbounded.
  const std::int64_t mw = maxWidth > 0 ? maxWidth : w, mh = maxHeight > 0 ? maxHeight : h;
  if (w <= mw && h <= mh) return {width, height};
  // The side that overshoots more sets the scale; the other is rounded.
  if (w * mh >= h * mw)
    return {static_cast<int>(mw), static_cast<int>(std::max<std::int64_t>(1, (h * mw + w / 2) / w))};
  return {static_cast<int>(std::max<std::int64_t>(1, (w * mh + h / 2) / h)), static_cast<int>(mh)};
}

bool ScalePictureDown(const MemberSource& picture, int maxWidth, int maxHeight, const std::string& to) {
  const pictures::PictureFormat format = pictures::FormatOfExtension(picture.Ext);
  // Vector pictures are never rewritten as JPEGs.
  if (format == pictures::PictureFormat::Wmf || format == pictures::PictureFormat::Emf) return false;
  try {
    // A JPEG is decoded at the smallest eighth that still covers the size.
    pictures::PictureSize natural;
    raster::Bitmap bmp = pictures::LoadPictureAs(picture.Path, format, {maxWidth, maxHeight, true}, &natural);
    // The fit is computed from the natural size, not from the size the reduced decode returned.
    const raster::Point fit = FitInside(natural.width, natural.height, maxWidth, maxHeight);
    // A picture that already fits is left as it is, and so is one with a mask, because a JPEG
    // cannot keep transparency.
    if ((fit.x == natural.width && fit.y == natural.height) || bmp.HasMask()) return false;
    // If the reduced decode came out smaller than the target, the picture is decoded again at full
    // size.
    if (bmp.Width() < fit.x || bmp.Height() < fit.y) bmp = pictures::LoadPictureAs(picture.Path, format);
    const std::vector<unsigned char> jpeg = pictures::EncodeJpeg(raster::Shrink(bmp, fit.x, fit.y), 92);
    shell::File file = shell::File::CreateNoFollow(to);
    file.Write(jpeg.data(), jpeg.size());
    file.Close();
    return true;
  } catch (const std::exception& e) {
    throw std::runtime_error("picture " + AboutFile(picture.Path, e.what()));
  }
}

std::string DefaultPlayer() {
  const std::string player = shell::SaverFileName("slidesaver");
  const char listSeparator = shell::SearchPathSeparator();
  const auto [dir, parent] = SelfFolders();
  // The search order is the program's own folder, then app/ beside its parent folder, then
  // absolute PATH entries.
  const std::string candidates[] = {dir + player, parent + "app/" + player};
  for (const std::string& candidate : candidates) {
    if (IsFile(candidate)) return candidate;
  }
  const char* path = std::getenv("PATH");
  const std::string dirs = path != nullptr ? path : "";
  for (std::size_t start = 0; start < dirs.size();) {
    // The last entry has no separator after it, so std::min turns npos into the end of the string.
    const std::size_t end = std::min(dirs.find(listSeparator, start), dirs.size());
    const std::string entry = dirs.substr(start, end - start);
    start = end + 1;
    // A relative entry would pick up whatever lies in the current folder.
    if (entry.empty() || !shell::Utf8Path(entry).is_absolute()) continue;
    if (IsFile(entry + "/" + player)) return entry + "/" + player;
  }
  throw std::runtime_error("no player found: tried " + candidates[0] + ", " + candidates[1] + " and " +
                           player + " on PATH (give one with --player FILE)");
}

slidesaver::PackageHeader MakeSaver(const SaverJob& job, const SaverJobEvents& events) {
  // The spec is copied so that replacing sources with converted or scaled files leaves job
  // unchanged.
  slidesaver::PackageSpec spec = job.Spec;
  CheckPlayer(job.Player);
  // Sizes first: a saver over 2 GiB is refused before anything is decoded.
  slidesaver::PlanSaverFromFiles(job.Player, spec);
#ifdef SLIDESAVER_PHOTOS
  // The background's slot first, then the pictures'.
  std::optional<PhotoConverter> photoConverter;
  {
    // Slot 0 is the background and slot i + 1 is picture i. Paths are set with the same IsPhoto
    // test that checkOrConvert uses.
    std::vector<std::string> photoPaths(spec.Pictures.size() + 1);
    if (spec.Background && IsPhoto(spec.Background->Ext)) photoPaths[0] = spec.Background->Path;
    for (std::size_t i = 0; i < spec.Pictures.size(); ++i) {
      if (IsPhoto(spec.Pictures[i].Ext)) photoPaths[i + 1] = spec.Pictures[i].Path;
    }
    // Conversion starts here, in parallel with the preview check and the non-photo checks below.
    photoConverter.emplace(job.Out, std::move(photoPaths));
  }
#endif

  if (!spec.PreviewPath.empty()) {
    try {
      // The preview is decoded only to check it, before any picture work.
      pictures::LoadBitmapFile(spec.PreviewPath);
    } catch (const std::exception& e) {
      throw std::runtime_error("--preview " + AboutFile(spec.PreviewPath, e.what()));
    }
  }
  const auto pictureCount = static_cast<std::int64_t>(spec.Pictures.size());
  // The first path is saved before the loop below can replace it, so the preview note names the
  // author's own file.
  const std::string firstPicture = spec.Pictures.empty() ? std::string() : spec.Pictures[0].Path;
  // Photos converted and pictures scaled down are written beside Out and go
  // with this run.
  std::vector<std::unique_ptr<slidesaver::TempFileGuard>> converted;
  // A photo is checked by its conversion: it stands in for the photo from
  // then on, and its line says what it became.
  auto checkOrConvert = [&](std::size_t slot, MemberSource& source, const std::string& what) {
#ifndef SLIDESAVER_PHOTOS
    static_cast<void>(slot);
#endif
    // A non-photo is only decode-checked. A photo's check is its conversion, and source then
    // points at the converted file.
    if (!IsPhoto(source.Ext)) return DecodeCheck(source, what);
#ifdef SLIDESAVER_PHOTOS
    // Take marks the slot taken, so the converter's destructor leaves the file to the guard pushed
    // next.
    const PhotoConverter::Result r = photoConverter->Take(slot, what);
    converted.push_back(std::make_unique<slidesaver::TempFileGuard>(r.Path));
    if (events.Note) events.Note(r.Line);
    source = {r.Path, r.Extension};
#endif
  };
  // The background is handled before the pictures, matching slot 0.
  if (spec.Background) checkOrConvert(0, *spec.Background, "--background");
  std::vector<std::unique_ptr<slidesaver::TempFileGuard>> scaled;
  std::int64_t bytesBefore = 0, bytesAfter = 0;
  for (std::size_t i = 0; i < spec.Pictures.size(); ++i) {
    MemberSource& picture = spec.Pictures[i];
    checkOrConvert(i + 1, picture, "picture");
    // Scaling runs only when a limit is given, and it uses the converted photo when there is one.
    if (job.MaxWidth > 0 || job.MaxHeight > 0) {
      auto copy =
          std::make_unique<slidesaver::TempFileGuard>(job.Out + ".picture-" + std::to_string(i) + ".jpg");
      if (ScalePictureDown(picture, job.MaxWidth, job.MaxHeight, copy->Path())) {
        // Both files' sizes are added up before picture is switched to the copy, for the note that
        // follows the loop.
        bytesBefore += shell::File::OpenRead(picture.Path).Size();
        bytesAfter += shell::File::OpenRead(copy->Path()).Size();
        picture = {copy->Path(), ".jpg"};
        scaled.push_back(std::move(copy));
      }
    }
    // Progress is reported once per picture after it is checked, and after it is scaled when a
    // limit applies.
    if (events.Checked) events.Checked(static_cast<std::int64_t>(i + 1), pictureCount);
  }
  if ((job.MaxWidth > 0 || job.MaxHeight > 0) && events.Note) {
    const std::string box = (job.MaxWidth > 0 ? std::to_string(job.MaxWidth) : std::string("any")) + "x" +
                            (job.MaxHeight > 0 ? std::to_string(job.MaxHeight) : std::string("any"));
    events.Note(
        scaled.empty()
            ? "pictures: every one fits " + box + " and is kept as it is"
            : "pictures: " + CountOf(static_cast<std::int64_t>(scaled.size()), "picture", "pictures") +
                  " of " + std::to_string(pictureCount) + " scaled down to fit " + box + ", " +
                  std::to_string(bytesBefore) + " bytes before, " + std::to_string(bytesAfter) + " after (" +
                  SavedBytes(bytesBefore, bytesAfter) + ")");
  }

  // Without a preview the display settings' pane would stay black: draw
  // the first picture as the saver will show it.
  std::optional<slidesaver::TempFileGuard> drawnPreview;
  // A preview is drawn only when none was given and the job asks for one.
  if (spec.PreviewPath.empty() && job.DrawPreview) {
    drawnPreview.emplace(job.Out + ".preview.bmp");
    std::string error;
    if (!pictures::SaveImageFile(DrawPreview(spec), drawnPreview->Path(), &error)) {
      throw std::runtime_error("cannot draw the preview: " + error);
    }
    spec.PreviewPath = drawnPreview->Path();
    if (events.Note) {
      events.Note("preview: " +
                  (spec.Pictures.empty() ? std::string("nothing") : "the first picture, " + firstPicture) +
                  " over the background, " + std::to_string(kPreviewWidth) + "x" +
                  std::to_string(kPreviewHeight) + " (--preview FILE gives one, --no-preview none)");
    }
  }
  const std::int64_t total = [&] {
    // The saver is planned again because conversion, scaling and the drawn preview changed the
    // sources. The new size is the total for progress.
    const slidesaver::PackagePlan plan = slidesaver::PlanSaverFromFiles(job.Player, spec);
    return static_cast<std::int64_t>(plan.Header.ExeSize);
  }();

  // Written beside Out and renamed over it only when complete.
  const std::string part = job.Out + ".part";
  try {
    shell::File file = shell::File::CreateNoFollow(part);
    const slidesaver::PackageHeader header =
        slidesaver::WriteSaver(file, job.Player, spec, [&](std::int64_t written) {
          if (events.Written) events.Written(written, total);
        });
    file.Close();
    if (!shell::MakeExecutable(part)) throw std::runtime_error("cannot make " + job.Out + " executable");
    // The old Out is replaced only at this last step. Any earlier throw removes the part file and
    // leaves Out as it was.
    if (!shell::RenameOver(part, job.Out)) throw std::runtime_error("cannot write " + job.Out);
    return header;
  } catch (...) {
    shell::RemoveFile(part);
    throw;
  }
}

std::string ParseEffectList(const std::string& text) {
  std::string set;
  // An empty text and "none" both give the empty set.
  if (text.empty() || text == "none") return set;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string item = text.substr(start, comma - start);
    // The search starts at 1, so a leading '-' stays part of lo instead of separating a range.
    const std::size_t dash = item.find('-', 1);
    const int lo = ParseInt(item.substr(0, dash), "--effects", 0, 108);
    const int hi = dash == std::string::npos ? lo : ParseInt(item.substr(dash + 1), "--effects", lo, 108);
    // Values are appended in order and duplicates are kept. For example, "1-3,7" gives bytes 1, 2,
    // 3, 7, and "1,1" gives two 1s.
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
    // Only a run of consecutive rising values is joined. For example, bytes 1, 2, 3, 7 give
    // "1-3,7", while 3, 1 stays "3,1".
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
  // An empty set is written as "none", the same word ParseEffectList reads as empty.
  return out.empty() ? "none" : out;
}

}  // namespace tools
