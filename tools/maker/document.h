// The saver being made in slidesaver-maker, without the window: its
// pictures, melodies, texts and settings, opened from an existing saver or
// begun empty, and saved through the same road as `slidesaver-pack create`.
// The window edits one of these; the tests drive it directly.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "package/layout.h"
#include "tools/common/savermake.h"

namespace maker {

enum class Fit { Centred, KeepRatio, Stretch };

// The five texts a person edits, in the editor's order.
enum class TextField { Title, About, Web, F1, Exit };
inline constexpr int kTextFields = 5;
// "Title", "About text", ...: what the window calls it, for messages.
const char* TextFieldName(TextField field);

// A private folder under the user's temporary directory (mode 0700),
// removed with everything in it when this goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

class SaverDocument {
 public:
  SaverDocument();
  ~SaverDocument();
  SaverDocument(const SaverDocument&) = delete;
  SaverDocument& operator=(const SaverDocument&) = delete;

  // Pictures in show order, as file paths. Adding a folder adds the
  // pictures in it (by name, not its subfolders); anything that is not a
  // picture by its extension is skipped. at < 0 or past the end appends.
  // Returns how many were added.
  int AddPictures(const std::vector<std::string>& paths, int at = -1);
  // Moves the rows given (any order, no repeats) so that they stand, in
  // their old order, before what was row `to` (the end when to >= size).
  void MovePictures(std::vector<int> rows, int to);
  void RemovePictures(std::vector<int> rows);
  const std::vector<std::string>& Pictures() const { return pictures_; }

  // Melodies likewise (files with a music extension).
  int AddMelodies(const std::vector<std::string>& paths, int at = -1);
  void MoveMelodies(std::vector<int> rows, int to);
  void RemoveMelodies(std::vector<int> rows);
  const std::vector<std::string>& Melodies() const { return melodies_; }

  // UTF-8 texts. An empty title becomes the saved file's name.
  std::array<std::string, kTextFields> Texts;
  std::string& Text(TextField f) { return Texts[static_cast<std::size_t>(f)]; }

  // Effect numbers as bytes, in the package's order (repeats weigh more).
  std::string EffectSet;
  bool HasEffect(int effect) const;
  // Turns one effect on (appended in ascending place) or off (every byte).
  void SetEffect(int effect, bool on);

  // Seconds, ImageOrder, the flags, EffectSpeed, GradientStyle and its two
  // colours; the pack tool's defaults until changed.
  slidesaver::PackageHeader Settings;
  Fit FitMode() const;
  void SetFit(Fit fit);

  // Pictures larger than this are stored scaled down to fit it (0: that
  // side is free; 0 x 0, the default, keeps every picture as it is). A
  // choice for saving, not a setting the saver holds.
  int MaxWidth = 0, MaxHeight = 0;

  // A picture to tile behind the pictures; empty: the gradient.
  std::string Background;
  // The preview shown in the display settings; empty: drawn from the first
  // picture over the background when saved.
  std::string Preview;
  // Whether Preview is the one the opened saver had, unreplaced.
  bool OwnPreview() const { return !Preview.empty() && Preview == openedPreview_; }

  // The job that saves this as out with player; texts converted (stand-ins
  // put in, warnings added). Throws tools::UsageError for a text GBK cannot
  // hold and what PictureSource/MelodySource throw for a bad file.
  tools::SaverJob Job(const std::string& player, const std::string& out,
                      std::vector<std::string>* warnings) const;
  // Job, then MakeSaver: written beside out and renamed over it.
  slidesaver::PackageHeader Save(const std::string& player, const std::string& out,
                                 const tools::SaverJobEvents& events = {}) const;

  // Reads a saver back: texts, settings, effect set, preview, background,
  // pictures and melodies, the files copied into this document's private
  // folder. Replaces everything. Throws PackageError, shell::FileError.
  // progress hears done of total members copied.
  void Open(const std::string& saver, const std::function<void(int done, int total)>& progress = {});
  // Whether the player part of the last saver opened is a Windows program.
  bool OpenedWindowsSaver() const { return openedWindows_; }

  // The folder members are copied into (made on first use).
  const std::string& PrivateFolder();

 private:
  std::vector<std::string> pictures_;
  std::vector<std::string> melodies_;
  std::unique_ptr<TempFolder> folder_;
  // The texts as a saver held them, kept while unchanged, so that a text
  // that is not valid GBK saves as it was.
  std::array<std::string, kTextFields> openedAnsi_;
  std::array<std::string, kTextFields> openedUtf8_;
  std::array<std::string, 6> reserved_;
  std::string openedPreview_;
  bool openedWindows_ = false;
};

// The picture files of a folder (by extension, sorted by name), for adding.
std::vector<std::string> PicturesInFolder(const std::string& folder);

}  // namespace maker
