/*
 * Keeps the editable state of a saver: paths of pictures and melodies, settings, texts and the
 * effect set, and turns it into a tools::SaverJob that MakeSaver writes out. The lists are changed
 * by row through AddFiles, MoveRows and RemoveRows, which take rows in any order and ignore rows
 * out of range. Open reads an existing saver, copies its preview, background and members into a
 * private temporary folder and assigns the document's fields only after every copy has been made.
 * The texts read from an opened saver are kept both as their GBK bytes and as UTF-8, so Job can
 * write a text the user left alone back byte for byte instead of converting it again.
 */
#include "tools/maker/document.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "package/files.h"
#include "package/readdata.h"
#include "package/reader.h"
#include "platform/pictures/picture.h"
#include "platform/shell/codepage.h"
#include "platform/shell/dirs.h"
#include "platform/shell/files.h"
#include "platform/shell/utf8path.h"
#include "tools/common/cli.h"
#include "tools/common/savermake.h"

namespace maker {

namespace {

namespace fs = std::filesystem;

bool IsPictureName(const std::string& path) { return tools::IsPictureExtension(tools::ExtensionOf(path)); }

// Any error counts as not a folder, so AddFiles then treats the path as a file and keeps it only
// if its name is wanted.
bool IsDirectory(const std::string& path) {
  std::error_code ignored;
  return fs::is_directory(shell::Utf8Path(path), ignored);
}

// One level only, no recursion; if the folder cannot be opened the iterator starts at its end and
// the result is empty.
std::vector<std::string> FilesInFolder(const std::string& folder, bool (*wanted)(const std::string&)) {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(shell::Utf8Path(folder), error)) {
    std::error_code ignored;
    const std::string path = shell::Utf8Name(entry.path());
    // Entries whose status cannot be read are skipped rather than failing the whole folder.
    if (entry.is_regular_file(ignored) && wanted(path)) found.push_back(path);
  }
  // Sorted by path so the order does not depend on how the file system lists the folder.
  std::sort(found.begin(), found.end());
  return found;
}

// Files named, folders opened one level, then inserted at `at`.
int AddFiles(std::vector<std::string>& list, const std::vector<std::string>& paths, int at,
             bool (*wanted)(const std::string&)) {
  std::vector<std::string> added;
  for (const std::string& p : paths) {
    if (IsDirectory(p)) {
      const std::vector<std::string> inside = FilesInFolder(p, wanted);
      added.insert(added.end(), inside.begin(), inside.end());
    } else if (wanted(p)) {
      added.push_back(p);
    }
  }
  // A negative or too large `at` appends: for a list of 3, at 5 or at -1 gives 3.
  const std::size_t where =
      at < 0 || static_cast<std::size_t>(at) > list.size() ? list.size() : static_cast<std::size_t>(at);
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(where), added.begin(), added.end());
  // The count of paths inserted, with each folder counting its wanted files; unwanted names are
  // dropped without a message.
  return static_cast<int>(added.size());
}

// Sorted, without repeats and inside 0..size-1: {4,1,1,-2,9} with size 5 gives {1,4}.
std::vector<int> ValidRows(std::vector<int> rows, std::size_t size) {
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [&](int r) { return r < 0 || static_cast<std::size_t>(r) >= size; }),
             rows.end());
  return rows;
}

// `to` is a row of the list before the move, and the moved rows keep their order and land before
// the unmoved row that was there. For A B C D E, rows {0,1} and to 3: rest is C D E, insertAt is
// 1, giving C A B D E.
void MoveRows(std::vector<std::string>& list, std::vector<int> rows, int to) {
  rows = ValidRows(std::move(rows), list.size());
  if (rows.empty()) return;
  std::vector<std::string> moved, rest;
  std::size_t insertAt = 0;
  std::size_t r = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (static_cast<int>(i) == to) insertAt = rest.size();
    if (r < rows.size() && rows[r] == static_cast<int>(i)) {
      moved.push_back(list[i]);
      ++r;
    } else {
      rest.push_back(list[i]);
    }
  }
  // A negative `to`, or one at or past the end, puts the moved rows last.
  if (to < 0 || static_cast<std::size_t>(to) >= list.size()) insertAt = rest.size();
  rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(insertAt), moved.begin(), moved.end());
  list = std::move(rest);
}

void RemoveRows(std::vector<std::string>& list, std::vector<int> rows) {
  rows = ValidRows(std::move(rows), list.size());
  // Erasing from the largest row down keeps the smaller rows' indexes valid.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) list.erase(list.begin() + *it);
}

bool IsMelodyName(const std::string& path) { return tools::IsMusicExtension(tools::ExtensionOf(path)); }

// Zero-padded so that the copies sort in table order, as `extract` names them.
std::string MemberName(const char* stem, std::size_t i, std::size_t count, const std::string& ext) {
  // At least three digits, more when the largest index needs them: 1200 members give width 4 and
  // picture 7 becomes "picture-0007" plus its extension. A count of 0 is tested first so count - 1
  // cannot wrap.
  const std::size_t width = std::max<std::size_t>(3, std::to_string(count == 0 ? 0 : count - 1).size());
  std::string index = std::to_string(i);
  if (index.size() < width) index.insert(0, width - index.size(), '0');
  return std::string(stem) + "-" + index + ext;
}

}  // namespace

// The names follow the order of the TextField values, which index this array directly.
const char* TextFieldName(TextField field) {
  static constexpr const char* kNames[kTextFields] = {"Title", "About text", "Web site", "F1 address",
                                                      "Exit address"};
  return kNames[static_cast<int>(field)];
}

TempFolder::TempFolder() {
  // mkdtemp replaces the X's in place, which is why it takes the string's own buffer.
  std::string pattern = shell::TempDirectory() + "maker-XXXXXX";
  // mkdtemp makes the folder 0700 and never reuses an existing name.
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a private folder in " + shell::TempDirectory());
  path_ = pattern;
}

// Removes the folder with everything copied into it; errors are ignored.
TempFolder::~TempFolder() {
  std::error_code ignored;
  fs::remove_all(shell::Utf8Path(path_), ignored);
}

std::vector<std::string> PicturesInFolder(const std::string& folder) {
  return FilesInFolder(folder, IsPictureName);
}

SaverDocument::SaverDocument() {
  // The defaults of `slidesaver-pack create` without options.
  Settings.Seconds = 10;
  Settings.ImageOrder = 0;
  Settings.EffectSpeed = 5;
  Settings.GradientStyle = 1;
  Settings.GradientColor1 = tools::ParseColor("#000000", "color1");
  Settings.GradientColor2 = tools::ParseColor("#000080", "color2");
  // Effects 1 to 102, one byte each, ascending.
  EffectSet = tools::ParseEffectList("1-102");
}

SaverDocument::~SaverDocument() = default;

int SaverDocument::AddPictures(const std::vector<std::string>& paths, int at) {
  return AddFiles(pictures_, paths, at, IsPictureName);
}
void SaverDocument::MovePictures(std::vector<int> rows, int to) { MoveRows(pictures_, std::move(rows), to); }
void SaverDocument::RemovePictures(std::vector<int> rows) { RemoveRows(pictures_, std::move(rows)); }
int SaverDocument::AddMelodies(const std::vector<std::string>& paths, int at) {
  return AddFiles(melodies_, paths, at, IsMelodyName);
}
void SaverDocument::MoveMelodies(std::vector<int> rows, int to) { MoveRows(melodies_, std::move(rows), to); }
void SaverDocument::RemoveMelodies(std::vector<int> rows) { RemoveRows(melodies_, std::move(rows)); }

bool SaverDocument::HasEffect(int effect) const {
  // Each effect is one byte of EffectSet, so membership is a search for that byte.
  return EffectSet.find(static_cast<char>(effect)) != std::string::npos;
}

void SaverDocument::SetEffect(int effect, bool on) {
  // Numbers outside 1..255 cannot be one byte of the set and are ignored.
  if (effect < 1 || effect > 255) return;
  const char b = static_cast<char>(effect);
  if (!on) {
    // Turning an effect off removes every copy of it, since a parsed list can hold repeats.
    EffectSet.erase(std::remove(EffectSet.begin(), EffectSet.end(), b), EffectSet.end());
    return;
  }
  if (HasEffect(effect)) return;
  // Before the first larger number, so a set kept ascending stays so.
  const auto at = std::find_if(EffectSet.begin(), EffectSet.end(), [&](char c) {
    // Compared as unsigned bytes, so effects above 127 order correctly wherever char is signed.
    return static_cast<unsigned char>(c) > static_cast<unsigned>(effect);
  });
  EffectSet.insert(at, b);
}

Fit SaverDocument::FitMode() const {
  // Stretch wins when both flags are set; with neither the picture is centred.
  return Settings.Stretch ? Fit::Stretch : Settings.Resize ? Fit::KeepRatio : Fit::Centred;
}

void SaverDocument::SetFit(Fit fit) {
  if (fit == FitMode()) return;  // an opened saver's flags stay as they were
  Settings.Stretch = fit == Fit::Stretch;
  Settings.Resize = fit == Fit::KeepRatio;
}

const std::string& SaverDocument::PrivateFolder() {
  // Made on first use; it lasts until Open resets it or the document is destroyed.
  if (!folder_) folder_ = std::make_unique<TempFolder>();
  return folder_->Path();
}

tools::SaverJob SaverDocument::Job(const std::string& player, const std::string& out,
                                   std::vector<std::string>* warnings) const {
  tools::SaverJob job;
  job.Player = player;
  job.Out = out;
  job.MaxWidth = MaxWidth;
  job.MaxHeight = MaxHeight;
  slidesaver::PackageSpec& spec = job.Spec;
  spec.Settings = Settings;
  // A non-empty text equal to what Open read is written as the exact bytes read, skipping the
  // conversion with its warnings and refusals.
  auto ansi = [&](TextField f) {
    const auto i = static_cast<std::size_t>(f);
    if (!openedUtf8_[i].empty() && Texts[i] == openedUtf8_[i]) return openedAnsi_[i];
    return tools::ToAnsi(Texts[i], TextFieldName(f), warnings);
  };
  const std::string& title = Texts[static_cast<std::size_t>(TextField::Title)];
  // An empty title is taken from the output file's name.
  spec.Texts.Title = title.empty() ? tools::TitleFromFileName(out, warnings) : ansi(TextField::Title);
  spec.Texts.AboutText = ansi(TextField::About);
  spec.Texts.WebAddress = ansi(TextField::Web);
  spec.Texts.F1Address = ansi(TextField::F1);
  spec.Texts.ExitAddress = ansi(TextField::Exit);
  // Carried over unchanged from an opened saver.
  spec.Texts.Reserved = reserved_;
  spec.Texts.EffectSet = EffectSet;
  // Each source is checked here and throws naming the option, so a bad path stops the job before
  // MakeSaver writes anything.
  for (const std::string& p : pictures_) spec.Pictures.push_back(tools::PictureSource(p, "picture"));
  for (const std::string& m : melodies_) spec.Music.push_back(tools::MelodySource(m, "--music"));
  if (!Background.empty()) spec.Background = tools::PictureSource(Background, "--background");
  if (!Preview.empty()) {
    // The preview is only checked as a regular file here, not decoded.
    tools::CheckRegularFile(Preview, "--preview");
    spec.PreviewPath = Preview;
  }
  return job;
}

slidesaver::PackageHeader SaverDocument::Save(const std::string& player, const std::string& out,
                                              const tools::SaverJobEvents& events) const {
  // Warnings from the text conversion are not collected on this path.
  return tools::MakeSaver(Job(player, out, nullptr), events);
}

void SaverDocument::Open(const std::string& saver, const std::function<void(int, int)>& progress) {
  const slidesaver::PackageInfo info = slidesaver::ReadPackageInfo(saver);
  const slidesaver::PackageHeader& h = info.Header;
  // Everything from the last saver goes with its folder.
  folder_.reset();
  const std::string dir = PrivateFolder() + "/";

  // One step per member plus one each for preview and background, counted even when they are
  // absent: 10 pictures and 2 melodies make 14.
  const int total = static_cast<int>(info.PictureTable.size() + info.MusicTable.size()) + 2;
  int done = 0;
  auto step = [&] {
    if (progress) progress(++done, total);
  };
  std::string preview;
  if (h.PreviewSize > 0) {
    preview = dir + "preview.bmp";
    // The preview's bytes start at PackageStart and are written as a BMP file.
    slidesaver::CopyFileRange(saver, preview, info.Layout.PackageStart, h.PreviewSize);
  }
  step();
  std::string background;
  if (h.BackgroundSize > 0) {
    const std::string ext = slidesaver::ExtString(h.BackgroundExt);
    // The extension becomes part of a file name, so it is checked first; throwing here happens
    // before any field of the document is assigned.
    if (!slidesaver::IsSafeExtension(ext)) throw slidesaver::PackageError("BackgroundExt cannot name a file");
    background = dir + "background" + ext;
    slidesaver::CopyFileRange(saver, background, info.Layout.BackgroundStart, h.BackgroundSize);
  }
  step();
  auto members = [&](const char* stem, const std::vector<slidesaver::MemberEntry>& table,
                     slidesaver::MemberKind kind) {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < table.size(); ++i) {
      const std::string ext = slidesaver::ExtString(table[i].Ext);
      if (!slidesaver::IsSafeExtension(ext))
        throw slidesaver::PackageError(std::string(stem) + " " + std::to_string(i) +
                                       ": its extension cannot name a file");
      // The index and the table size give zero-padded names, so the copies sort in table order.
      const std::string path = dir + MemberName(stem, i, table.size(), ext);
      slidesaver::CopyMember(saver, info.Layout, table[i], kind, path);
      paths.push_back(path);
      step();
    }
    return paths;
  };
  std::vector<std::string> pictures = members("picture", info.PictureTable, slidesaver::MemberKind::Picture);
  std::vector<std::string> melodies = members("music", info.MusicTable, slidesaver::MemberKind::Melody);

  // Only now, with every member copied, does the document change.
  pictures_ = std::move(pictures);
  melodies_ = std::move(melodies);
  Background = background;
  Preview = preview;
  openedPreview_ = preview;
  // The header itself becomes the settings, keeping every flag the opened saver had.
  Settings = h;
  EffectSet = info.Texts.EffectSet;
  reserved_ = info.Texts.Reserved;
  const std::string* ansi[kTextFields] = {&info.Texts.Title, &info.Texts.AboutText, &info.Texts.WebAddress,
                                          &info.Texts.F1Address, &info.Texts.ExitAddress};
  for (int i = 0; i < kTextFields; ++i) {
    openedAnsi_[static_cast<std::size_t>(i)] = *ansi[i];
    // The editor works in UTF-8, while openedAnsi_ keeps the original bytes for Job.
    openedUtf8_[static_cast<std::size_t>(i)] = shell::AnsiToUtf8(*ansi[i]);
    Texts[static_cast<std::size_t>(i)] = openedUtf8_[static_cast<std::size_t>(i)];
  }
  // A Windows player starts with "MZ"; ours on Linux is ELF.
  char head[2] = {};
  // The saver is read again for its first two bytes, after all members have been copied.
  shell::File::OpenRead(saver).ReadAt(0, head, 2);
  openedWindows_ = head[0] == 'M' && head[1] == 'Z';
}

}  // namespace maker
