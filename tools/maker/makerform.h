// The maker's window as the maker sees it: the picture list, the pages of
// the saver's settings, the progress bar of a save, and the dialogs they
// open. The maker (tools/maker) decides everything; a backend (qt/) only
// shows what it is given and reports what the user does, through the On...
// events, always on the window's own thread. Nothing here names a toolkit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "raster/raster.h"

namespace makerform {

// The five text fields in the editor's order; the second (the about text)
// has several lines.
inline constexpr int kTextFields = 5;
inline constexpr int kAboutField = 1;

// Every thumbnail fits one landscape box, portrait ones too: the list gives
// all items one size, and a taller one would hide its label.
inline constexpr int kThumbnailWidth = 128, kThumbnailHeight = 96;
// The effect preview's size, and the slideshow pane's width (its height
// follows the screen's proportions).
inline constexpr int kEffectWidth = 240, kEffectHeight = 180;
inline constexpr int kShowWidth = 480;
// The display settings' preview of a saver, shown at twice its size.
inline constexpr int kPreviewWidth = 152, kPreviewHeight = 112;

// The values the pages edit with a number: a spin box, a list's index, a
// slider or a check box (0 or 1). MaxWidth and MaxHeight: the largest
// picture to store, 0 for a side without a limit.
enum class Value {
  Seconds,
  Order,
  Fit,
  DesktopStart,
  EffectSpeed,
  GradientStyle,
  Loop,
  Shuffle,
  Mute,
  MaxWidth,
  MaxHeight
};

// A span of a text the code page cannot hold as typed, in UTF-8 bytes.
struct TextMark {
  std::size_t offset = 0, length = 0;
  bool refused = false;  // cannot be saved at all (else: written as a stand-in)
};

// What a file dialog is for: its caption and its filter.
enum class FileChoice { Pictures, TilePicture, Melodies, PreviewBitmap, Saver };

enum class UnsavedAnswer { Save, Discard, Cancel };

// A picture or melody in a list: its label, and the full path for the tip.
struct ListItem {
  std::string label;
  std::string toolTip;
};

class MakerForm {
 public:
  virtual ~MakerForm() = default;

  // ---- the window and its message loop ----
  virtual void Show() = 0;
  // "name* - slidesaver-maker" while modified.
  virtual void SetDocumentName(const std::string& name, bool modified) = 0;
  // Runs the message loop until the window closes or Quit.
  virtual int Run() = 0;
  // Ends Run without asking anything.
  virtual void Quit() = 0;
  // Runs fn on the window's thread; callable from any thread. Calls posted
  // after the window is gone are dropped.
  virtual void Post(std::function<void()> fn) = 0;
  // Handles messages until done() holds (a question that waits for a save).
  virtual void WaitUntil(const std::function<bool()>& done) = 0;
  // The program's arguments, without the toolkit's own.
  virtual std::vector<std::string> Arguments() const = 0;
  // The screen the saver will most likely run on: this one.
  virtual raster::Point ScreenSize() const = 0;

  // ---- the picture list ----
  virtual void SetPictures(const std::vector<ListItem>& items) = 0;
  // An item's thumbnail, fitted in the thumbnail box (empty: could not be
  // decoded), with the warning badge when warned; and its new label.
  virtual void SetPictureThumbnail(int row, const raster::Bitmap& thumbnail, bool warned,
                                   const ListItem& item) = 0;
  virtual std::vector<int> SelectedPictures() const = 0;
  virtual void SelectPictures(int first, int count) = 0;
  virtual void SetPictureCount(const std::string& text) = 0;

  // ---- the texts page ----
  virtual void SetText(int field, const std::string& utf8) = 0;
  // Marks the spans of a field and writes the note under it: what cannot
  // be saved, and what is written as a stand-in (either may be empty).
  virtual void MarkText(int field, const std::vector<TextMark>& marks, const std::string& refusedNote,
                        const std::string& standInNote) = 0;

  // ---- numbers, effects, background, music, preview ----
  // Setting a value or a range is not the user's doing: no OnValueChanged.
  virtual void SetValue(Value which, int value) = 0;
  virtual void SetValueRange(Value which, int min, int max) = 0;
  // The effects' captions, effect n at n - 1, each with a check box.
  virtual void SetEffects(const std::vector<std::string>& captions) = 0;
  virtual void SetEffectChecks(const std::vector<bool>& checked) = 0;  // effect n at n - 1
  virtual void SetEffectFrame(const raster::Bitmap& frame) = 0;
  // The gradient or a tiled picture (named by tileName).
  virtual void SetBackground(bool tiled, const std::string& tileName) = 0;
  virtual void SetGradientColours(raster::COLORREF from, raster::COLORREF to) = 0;
  // What is behind the pictures; empty when it cannot be drawn.
  virtual void SetSwatch(const raster::Bitmap& swatch) = 0;
  virtual void SetMelodies(const std::vector<ListItem>& items, int current) = 0;
  virtual int CurrentMelody() const = 0;
  virtual void SetPreview(const raster::Bitmap& preview, const std::string& source) = 0;
  virtual bool PreviewPageShown() const = 0;
  // A frame of the slideshow pane, of ShowPaneSize() (empty: the pane is
  // cleared); playing sets its button.
  virtual void SetShowFrame(const raster::Bitmap& frame) = 0;
  virtual void SetShowPlaying(bool playing) = 0;
  virtual raster::Point ShowPaneSize() const = 0;

  // ---- work in progress, messages ----
  // A progress bar from 0 to 1000 with a Cancel button; while it shows,
  // Save and Save as are off.
  virtual void ShowProgress(const std::string& caption) = 0;
  virtual void SetProgress(int perMille) = 0;
  virtual void HideProgress() = 0;
  // The line for errors at the bottom; empty clears it.
  virtual void ShowError(const std::string& message) = 0;
  // A passing message in the status bar; empty clears it.
  virtual void ShowStatus(const std::string& message, int milliseconds = 0) = 0;
  // A modal warning with OK.
  virtual void Warn(const std::string& message) = 0;
  virtual UnsavedAnswer AskAboutUnsaved() = 0;
  // Names the pictures slidesaver-pack refuses (message) and asks whether
  // to leave them out and save: true, or cancel the save: false.
  virtual bool AskAboutRefused(const std::string& message) = 0;

  // ---- dialogs; the last folder used is remembered between runs ----
  // Empty when cancelled.
  virtual std::vector<std::string> ChooseFiles(FileChoice what) = 0;
  // Where to save: a Linux saver, or a Windows .scr when windowsAllowed and
  // chosen (the name then ends in .scr). Empty when cancelled.
  virtual std::string ChooseSaveFile(const std::string& current, bool windowsAllowed, bool& windows) = 0;
  virtual std::optional<raster::COLORREF> ChooseColour(raster::COLORREF initial, const std::string& caption) = 0;
  virtual void RememberFolder(const std::string& fileOrFolder) = 0;

  // ---- what the user does ----
  std::function<void()> OnNew, OnOpen, OnSave, OnSaveAs, OnAddPictures, OnRemovePictures, OnFullScreen;
  // Whether the window may close (asked before it does).
  std::function<bool()> OnCloseQuery;
  // Files or folders dropped from outside before row (the end when past it).
  std::function<void(const std::vector<std::string>& paths, int row)> OnFilesDropped;
  // The list's own items dragged to stand before row `to`.
  std::function<void(const std::vector<int>& rows, int to)> OnPicturesMoved;
  std::function<void(int field, const std::string& utf8)> OnTextEdited;
  std::function<void(Value which, int value)> OnValueChanged;
  std::function<void(int effect, bool checked)> OnEffectChecked;
  std::function<void(bool all)> OnAllEffects;
  // An effect selected, or the selected one clicked again.
  std::function<void(int effect)> OnEffectSelected;
  std::function<void(int which)> OnColourClicked;  // 0 from, 1 to
  std::function<void()> OnChooseTile, OnGradientChosen, OnTileChosen;
  std::function<void()> OnAddMelodies, OnRemoveMelody, OnPlayMelody;
  std::function<void(int by)> OnMoveMelody;
  // The melodies dragged into a new order: the old rows in their new places.
  std::function<void(const std::vector<int>& order)> OnMelodiesReordered;
  std::function<void()> OnChoosePreview, OnDrawPreview, OnPreviewPageShown;
  std::function<void()> OnPlayShow, OnCancelWork;
};

// The window of this system's toolkit, with the toolkit's application
// object, which takes argc and argv and lives as long as the window: one
// per process, made before anything else of the toolkit. version is the
// program's.
std::unique_ptr<MakerForm> CreateMakerForm(int& argc, char** argv, const std::string& version);

}  // namespace makerform
