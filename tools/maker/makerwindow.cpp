/*
 * Connects the form to a SaverDocument. The constructor wires every form event to a handler; each
 * handler changes the document, refreshes the controls it touched and calls Changed. FillControls
 * pushes the whole document into the form after New or Open. Slow work (saving, opening, preparing
 * a show) runs on WindowTask workers whose results are posted back to the window's thread.
 * Thumbnails, the effect preview and the slideshow preview run on their own threads and post their
 * frames the same way. settingControls_ keeps values set by code from counting as edits, and
 * cancelWork_ is the flag that ReportProgress turns into a cancellation.
 */
#include "tools/maker/makerwindow.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "package/layout.h"
#include "package/reader.h"
#include "package/writer.h"
#include "panel/effectcaptions.h"
#include "panel/samples.h"
#include "platform/media/sdl/sdlplayer.h"
#include "platform/pictures/picture.h"
#include "platform/shell/dirs.h"
#include "platform/shell/files.h"
#include "platform/shell/process.h"
#include "raster/shrink.h"
#include "tools/common/cli.h"
#include "tools/common/pack_preview.h"
#include "tools/maker/effectpreview.h"
#include "tools/maker/showpreview.h"
#include "transitions/trans.h"

namespace maker {

using makerform::Value;

namespace {

// The form and the document each define the number of text fields and the preview size; these
// asserts keep the int field indexes the form passes valid as indexes into the document's Texts.
static_assert(makerform::kTextFields == kTextFields);
static_assert(makerform::kAboutField == static_cast<int>(TextField::About));
static_assert(makerform::kPreviewWidth == tools::kPreviewWidth &&
              makerform::kPreviewHeight == tools::kPreviewHeight);

// What a worker answers when Cancel stopped it.
const std::string kCancelled = "\ncancelled";

// An empty path counts as not a file, so an unset player or preview path never reaches KindOf.
bool IsFile(const std::string& path) {
  return !path.empty() && shell::KindOf(path) == shell::FileKind::Regular;
}

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Below 1 MiB the size is rounded up to whole KB: 1 byte shows as "1 KB" and 1500 bytes as "2 KB".
// From 1048576 bytes on it is shown in MB with one decimal, so 1572864 bytes gives "1.5 MB".
std::string SizeText(std::int64_t bytes) {
  char text[32];
  if (bytes < 1024 * 1024) {
    std::snprintf(text, sizeof text, "%lld KB", static_cast<long long>((bytes + 1023) / 1024));
  } else {
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  }
  return text;
}

// Whether the file carries a package: then it is opened, not added.
bool IsSaver(const std::string& path) {
  // Any exception from reading the package info means the file is not a saver; the info itself is
  // discarded.
  try {
    slidesaver::ReadPackageInfo(path);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The number is right-aligned in three columns and followed by two spaces, so 7 becomes "  7  ".
// An effect without a caption falls back to its family name and kind in parentheses.
std::string EffectCaption(int effect) {
  char number[16];
  std::snprintf(number, sizeof number, "%3d  ", effect);
  std::string text = number;
  const char* caption = slidesaver::EffectCaption(effect);
  if (*caption) return text.append(caption);
  const auto d = slidesaver::DescribeEffect(effect);
  return text.append("(").append(d.familyName).append(" ").append(std::to_string(d.kind)).append(")");
}

}  // namespace

// A Linux player that cannot be found is not thrown: its message is kept in LinuxProblem, which
// ClearError, SaveTo and PrepareShow show. The Windows player has no such message; when it is
// empty, Save as does not offer a .scr.
Players FindPlayers() {
  Players p;
  const std::string dir = shell::ParentDirectory(shell::ExecutablePath()) + "/";
  // Beside the maker when installed; app/ two folders up in the build tree
  // (tools/maker/); then wherever slidesaver-pack would look.
  for (const std::string& candidate : {dir + "slidesaver", dir + "../../app/slidesaver"}) {
    if (IsFile(candidate)) {
      p.Linux = candidate;
      break;
    }
  }
  if (p.Linux.empty()) {
    try {
      p.Linux = tools::DefaultPlayer();
    } catch (const std::exception& e) {
      p.LinuxProblem = e.what();
    }
  }
  for (const std::string& candidate : {dir + "../share/slidesaver/windows/slidesaver.scr",
                                       std::string("/usr/share/slidesaver/windows/slidesaver.scr"),
                                       dir + "../../../build-windows/app/slidesaver.scr"}) {
    if (IsFile(candidate)) {
      p.Windows = candidate;
      break;
    }
  }
  return p;
}

// Joins any previous thread first, so each task runs at most one worker. The worker posts its
// result to the window's thread, which joins the worker, clears running_ and only then calls done.
// Running() therefore stays true until done begins.
void WindowTask::Start(std::function<std::string()> work, std::function<void(const std::string&)> done) {
  Join();
  running_ = true;
  thread_ = std::thread([this, work = std::move(work), done = std::move(done)] {
    std::string result = work();
    form_.Post([this, result = std::move(result), done] {
      Join();
      running_ = false;
      done(result);
    });
  });
}

// ---- the window ----

MakerWindow::MakerWindow(makerform::MakerForm& form)
    : form_(form),
      doc_(std::make_unique<SaverDocument>()),
      players_(FindPlayers()),
      saveTask_(form),
      openTask_(form),
      scratchTask_(form) {
  // Each preview calls these callbacks on its drawing thread, so they only post the frame; the
  // form itself is touched only on the window's thread.
  effectPreview_ = std::make_unique<EffectPreview>(
      makerform::kEffectWidth, makerform::kEffectHeight,
      [this](const raster::Bitmap& frame) { form_.Post([this, frame] { form_.SetEffectFrame(frame); }); });
  showPreview_ = std::make_unique<ShowPreview>(
      [this](const raster::Bitmap& frame) { form_.Post([this, frame] { form_.SetShowFrame(frame); }); },
      [this](const std::string& message) {
        form_.Post([this, message] {
          form_.SetShowPlaying(false);
          ShowError("The slideshow cannot be played: " + message);
        });
      });
  // Results are posted, so ThumbnailReady, and the caches it fills, run on the window's thread.
  thumbnails_ = std::make_unique<ThumbnailLoader>(
      makerform::kThumbnailWidth, makerform::kThumbnailHeight, [this](const std::string& path, Thumbnail t) {
        form_.Post([this, path, t = std::move(t)]() mutable { ThumbnailReady(path, std::move(t)); });
      });

  form_.OnNew = [this] { actNewTriggered(); };
  form_.OnOpen = [this] { actOpenTriggered(); };
  form_.OnSave = [this] { actSaveTriggered(); };
  form_.OnSaveAs = [this] { actSaveAsTriggered(); };
  form_.OnAddPictures = [this] { actAddPicturesTriggered(); };
  form_.OnRemovePictures = [this] { actRemoveTriggered(); };
  form_.OnFullScreen = [this] { actFullScreenTriggered(); };
  form_.OnCloseQuery = [this] { return FormCloseQuery(); };
  form_.OnFilesDropped = [this](const std::vector<std::string>& paths, int row) {
    lvPicturesFilesDropped(paths, row);
  };
  form_.OnPicturesMoved = [this](const std::vector<int>& rows, int to) { lvPicturesMoved(rows, to); };
  form_.OnTextEdited = [this](int field, const std::string& utf8) { edTextEdited(field, utf8); };
  form_.OnValueChanged = [this](Value which, int value) { ValueChanged(which, value); };
  form_.OnEffectChecked = [this](int effect, bool checked) { lbEffectsChecked(effect, checked); };
  form_.OnAllEffects = [this](bool all) { btnAllEffectsClick(all); };
  form_.OnEffectSelected = [this](int effect) { effectPreview_->Play(effect); };
  form_.OnColourClicked = [this](int which) { btnColourClick(which); };
  form_.OnChooseTile = [this] { btnTileClick(); };
  form_.OnTileChosen = [this] { rbTileChosen(); };
  form_.OnGradientChosen = [this] { rbGradientChosen(); };
  form_.OnAddMelodies = [this] { btnAddMelodiesClick(); };
  form_.OnRemoveMelody = [this] { btnRemoveMelodyClick(); };
  form_.OnMoveMelody = [this](int by) { btnMoveMelodyClick(by); };
  form_.OnMelodiesReordered = [this](const std::vector<int>& order) { lbMelodiesReordered(order); };
  form_.OnPlayMelody = [this] { btnPlayMelodyClick(); };
  form_.OnChoosePreview = [this] { btnChoosePreviewClick(); };
  form_.OnDrawPreview = [this] { btnDrawPreviewClick(); };
  form_.OnPreviewPageShown = [this] { UpdatePreviewImage(); };
  form_.OnPlayShow = [this] { btnShowClick(); };
  // Cancel only raises the flag. The running open or save notices it at its next progress report,
  // where ReportProgress throws.
  form_.OnCancelWork = [this] { cancelWork_ = true; };

  // While the flag is up, ValueChanged ignores any value the form reports as the ranges are set.
  settingControls_ = true;
  form_.SetValueRange(Value::Seconds, 1, slidesaver::kMaxSeconds);
  form_.SetValueRange(Value::EffectSpeed, 1, 10);
  form_.SetValueRange(Value::GradientStyle, 1, 8);
  settingControls_ = false;
  std::vector<std::string> captions;
  // Captions are made for effects 1 to kLastEffect, and the form keeps effect n at index n - 1.
  for (int e = 1; e <= slidesaver::kLastEffect; ++e) captions.push_back(EffectCaption(e));
  form_.SetEffects(captions);
  // The effect pane shows the sunset sample until an effect is selected.
  form_.SetEffectFrame(slidesaver::SunsetPicture(makerform::kEffectWidth, makerform::kEffectHeight));
  // With no Linux player, ClearError shows the missing-player note, so that note appears from the
  // start.
  ClearError();
  FillControls();
  UpdateTitle();
}

// The raised flag stops an open or a save at its next progress report, so these joins do not wait
// for a whole save to finish.
MakerWindow::~MakerWindow() {
  cancelWork_ = true;
  saveTask_.Join();
  openTask_.Join();
  scratchTask_.Join();
  if (music_) music_->Close();
}

// ---- the document into the window ----

void MakerWindow::FillControls() {
  // Every SetText and SetValue runs under settingControls_, so filling the controls does not mark
  // the document as changed.
  settingControls_ = true;
  for (int i = 0; i < kTextFields; ++i) {
    form_.SetText(i, doc_->Texts[static_cast<std::size_t>(i)]);
    MarkFlaws(i);
  }
  const slidesaver::PackageHeader& s = doc_->Settings;
  form_.SetValue(Value::Seconds, s.Seconds);
  // Out-of-range values are clamped only for display: an ImageOrder of 5 shows as 2, while
  // Settings keeps 5 until the user picks another.
  form_.SetValue(Value::Order, std::clamp(s.ImageOrder, 0, 2));
  form_.SetValue(Value::Fit, static_cast<int>(doc_->FitMode()));
  form_.SetValue(Value::DesktopStart, s.DesktopStart ? 1 : 0);
  form_.SetValue(Value::EffectSpeed, s.EffectSpeed);
  form_.SetValue(Value::GradientStyle, std::clamp(s.GradientStyle, 1, 8));
  form_.SetValue(Value::Loop, s.Loop ? 1 : 0);
  form_.SetValue(Value::Shuffle, s.Shuffle ? 1 : 0);
  form_.SetValue(Value::Mute, s.Mute ? 1 : 0);
  form_.SetValue(Value::MaxWidth, doc_->MaxWidth);
  form_.SetValue(Value::MaxHeight, doc_->MaxHeight);
  std::vector<bool> checked;
  for (int e = 1; e <= slidesaver::kLastEffect; ++e) checked.push_back(doc_->HasEffect(e));
  form_.SetEffectChecks(checked);
  form_.SetGradientColours(s.GradientColor1, s.GradientColor2);
  form_.SetBackground(!doc_->Background.empty(), FileName(doc_->Background));
  settingControls_ = false;
  RefillPictures();
  RefillMelodies();
  UpdateSwatch();
  UpdatePreviewImage();
}

void MakerWindow::RefillPictures() {
  // Rows are indexed by path with emplace, and equal_range later finds every row holding a path,
  // so a picture listed twice has both of its rows updated.
  rowsByPath_.clear();
  std::vector<makerform::ListItem> items;
  for (const std::string& path : doc_->Pictures()) {
    // Two lines from the start, as every caption has.
    items.push_back({FileName(path) + "\nreading...", path});
  }
  form_.SetPictures(items);
  for (int row = 0; row < static_cast<int>(doc_->Pictures().size()); ++row) {
    const std::string& path = doc_->Pictures()[static_cast<std::size_t>(row)];
    rowsByPath_.emplace(path, row);
    // A cached thumbnail is shown at once. Otherwise the path is requested only when no request
    // for it is already in flight, and pendingThumbnails_ counts each request until its answer
    // arrives.
    if (thumbCache_.contains(path)) {
      UpdatePictureItem(row, path);
    } else if (requested_.insert(path).second) {
      ++pendingThumbnails_;
      thumbnails_->Request(path);
    }
  }
  UpdatePictureCount();
  if (!errorAbout_.empty() && std::none_of(errorAbout_.begin(), errorAbout_.end(),
                                           [this](const auto& p) { return rowsByPath_.contains(p); })) {
    ClearError();
  }
}

void MakerWindow::UpdatePictureCount() {
  if (doc_->Pictures().empty()) {
    form_.SetPictureCount("Drop pictures or folders here, or use File > Add pictures.");
    return;
  }
  // Counts rows, not distinct files, and only pictures whose check has finished; pictures still
  // decoding are not counted yet.
  int refused = 0;
  for (const std::string& p : doc_->Pictures()) {
    const auto it = thumbCache_.find(p);
    if (it != thumbCache_.end() && !it->second.Problem.empty()) ++refused;
  }
  std::string text = tools::CountOf(static_cast<long long>(doc_->Pictures().size()), "picture", "pictures");
  if (refused) text += ", " + std::to_string(refused) + " refused by slidesaver-pack";
  form_.SetPictureCount(text);
}

void MakerWindow::UpdatePictureItem(int row, const std::string& path) {
  // operator[] would add an empty Thumbnail for a path it does not know; both callers pass only
  // paths already in thumbCache_.
  const Thumbnail& t = thumbCache_[path];
  const std::string name = FileName(path);
  makerform::ListItem item;
  if (t.Problem.empty()) {
    // A readable picture's second line gives its dimensions and file size, for example "640×480,
    // 120 KB". A refused picture shows only its file size, and its problem is added to the
    // tooltip.
    item.label = name + "\n" + std::to_string(t.Width) + "\u00d7" + std::to_string(t.Height) + ", " +
                 SizeText(t.Bytes);
    item.toolTip = path;
  } else {
    item.label = name + "\n" + SizeText(t.Bytes);
    item.toolTip = path + "\n" + t.Problem;
  }
  form_.SetPictureThumbnail(row, t.Image, !t.Problem.empty(), item);
}

void MakerWindow::ThumbnailReady(const std::string& path, Thumbnail t) {
  requested_.erase(path);
  // Clamped at zero, so a stray answer cannot make the count negative.
  pendingThumbnails_ = std::max(0, pendingThumbnails_ - 1);
  const bool warned = !t.Problem.empty();
  // The result is cached even when its path is no longer listed. The rows to update come from
  // rowsByPath_, which RefillPictures rebuilt for the current list.
  const Thumbnail& kept = thumbCache_[path] = std::move(t);
  const auto [first, last] = rowsByPath_.equal_range(path);
  for (auto it = first; it != last; ++it) UpdatePictureItem(it->second, path);
  // The count line is redrawn for each refused picture and once more when the last outstanding
  // answer arrives, not for every good picture.
  if (warned || pendingThumbnails_ == 0) UpdatePictureCount();
  const bool isFirst = !doc_->Pictures().empty() && doc_->Pictures()[0] == path;
  // Only the first picture feeds the drawn preview, so only its arrival redraws it, and only while
  // that page is shown.
  if (isFirst && form_.PreviewPageShown()) UpdatePreviewImage();
  if (OnThumbnailShown) OnThumbnailShown(path, kept);
}

void MakerWindow::RefillMelodies(int current) {
  std::vector<makerform::ListItem> items;
  for (const std::string& m : doc_->Melodies()) items.push_back({FileName(m), m});
  form_.SetMelodies(items, current);
}

void MakerWindow::AddPictures(const std::vector<std::string>& paths, int row) {
  // The document returns how many paths it kept after skipping non-pictures. The folder is
  // remembered even when none was kept.
  const int added = doc_->AddPictures(paths, row);
  if (!paths.empty()) form_.RememberFolder(paths.front());
  if (added == 0) {
    ShowError("Nothing to add: no picture files among what was given.");
    return;
  }
  ClearError();
  RefillPictures();
  Changed();
}

void MakerWindow::MarkFlaws(int field) {
  const std::string& utf8 = doc_->Texts[static_cast<std::size_t>(field)];
  std::vector<makerform::TextMark> marks;
  std::string refused, standIns;
  // Each flaw the GBK check finds becomes a mark. An empty StandIn means the character cannot be
  // saved at all; it is listed with its code point, written as U+ and at least four hex digits.
  // Any other flaw is listed with its replacement.
  for (const tools::AnsiFlaw& f : tools::AnsiFlaws(utf8)) {
    marks.push_back({f.Offset, f.Length, f.StandIn.empty()});
    std::string& list = f.StandIn.empty() ? refused : standIns;
    if (!list.empty()) list += ", ";
    if (f.StandIn.empty()) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(f.CodePoint));
      list += "'" + f.Character + "' (" + code + ")";
    } else {
      list += "'" + f.Character + "' as '" + f.StandIn + "'";
    }
  }
  form_.MarkText(field, marks,
                 refused.empty() ? "" : "GBK cannot hold " + refused + "; the saver cannot be saved with it.",
                 standIns.empty() ? "" : "Written " + standIns + ".");
}

void MakerWindow::UpdateSwatch() {
  // The background exactly as the drawn preview paints it, without pictures.
  slidesaver::PackageSpec spec;
  spec.Settings = doc_->Settings;
  try {
    if (!doc_->Background.empty())
      spec.Background = slidesaver::MemberSource{doc_->Background, tools::ExtensionOf(doc_->Background)};
    form_.SetSwatch(tools::DrawPreview(spec));
  } catch (const std::exception& e) {
    form_.SetSwatch({});
    ShowError(doc_->Background + ": " + e.what());
  }
}

// A chosen or opened preview BMP is shown as it is. Only when none is set is one drawn from the
// first picture over the background, the way a save would draw it.
void MakerWindow::UpdatePreviewImage() {
  try {
    if (!doc_->Preview.empty()) {
      // An opened saver's preview is in our private folder: its path says nothing.
      form_.SetPreview(pictures::LoadBitmapFile(doc_->Preview),
                       doc_->OwnPreview() ? "This is the saver's own preview. It stays as it is until you "
                                            "choose a BMP or draw it from the first picture."
                                          : "From " + doc_->Preview);
      return;
    }
    slidesaver::PackageSpec spec;
    spec.Settings = doc_->Settings;
    if (!doc_->Background.empty())
      spec.Background = slidesaver::MemberSource{doc_->Background, tools::ExtensionOf(doc_->Background)};
    if (!doc_->Pictures().empty()) {
      spec.Pictures.push_back({doc_->Pictures()[0], tools::ExtensionOf(doc_->Pictures()[0])});
    }
    form_.SetPreview(tools::DrawPreview(spec),
                     doc_->Pictures().empty() ? "Drawn when saved from the first picture; there is none yet."
                                              : "Drawn from the first picture over the background.");
  } catch (const std::exception& e) {
    // Any failure, in loading or in drawing, empties the preview and puts the reason in its
    // caption.
    form_.SetPreview({}, e.what());
  }
}

// ---- the pages' controls ----

void MakerWindow::lvPicturesFilesDropped(const std::vector<std::string>& paths, int row) {
  AddPictures(paths, row);
}

// For example, rows {1, 3} moved to 5 in a list of six: before is 2, and old row 5 now stands at
// index 3, so the moved pair is selected from index 3 with a count of 2. A `to` past the end is
// clamped to the size first.
void MakerWindow::lvPicturesMoved(const std::vector<int>& rows, int to) {
  // The moved pictures stay selected where they landed.
  const int before =
      static_cast<int>(std::count_if(rows.begin(), rows.end(), [to](int r) { return r < to; }));
  doc_->MovePictures(rows, to);
  RefillPictures();
  form_.SelectPictures(std::min(to, static_cast<int>(doc_->Pictures().size())) - before,
                       static_cast<int>(rows.size()));
  Changed();
}

void MakerWindow::edTextEdited(int field, const std::string& utf8) {
  doc_->Texts[static_cast<std::size_t>(field)] = utf8;
  MarkFlaws(field);
  Changed();
}

// Each edited value is written straight into the document. Only the gradient style also redraws
// the swatch, and a negative size limit is stored as 0, meaning no limit on that side.
void MakerWindow::ValueChanged(Value which, int value) {
  if (settingControls_) return;
  slidesaver::PackageHeader& s = doc_->Settings;
  switch (which) {
    case Value::Seconds: s.Seconds = value; break;
    case Value::Order: s.ImageOrder = value; break;
    case Value::Fit: doc_->SetFit(static_cast<Fit>(value)); break;
    case Value::DesktopStart: s.DesktopStart = value != 0; break;
    case Value::EffectSpeed: s.EffectSpeed = value; break;
    case Value::GradientStyle:
      s.GradientStyle = value;
      UpdateSwatch();
      break;
    case Value::Loop: s.Loop = value != 0; break;
    case Value::Shuffle: s.Shuffle = value != 0; break;
    case Value::Mute: s.Mute = value != 0; break;
    case Value::MaxWidth: doc_->MaxWidth = std::max(0, value); break;
    case Value::MaxHeight: doc_->MaxHeight = std::max(0, value); break;
  }
  Changed();
}

void MakerWindow::lbEffectsChecked(int effect, bool checked) {
  doc_->SetEffect(effect, checked);
  Changed();
}

// FillControls redraws every effect check box at once, which a single SetEffect per box would
// otherwise need.
void MakerWindow::btnAllEffectsClick(bool all) {
  // All means the panel's list, 1 to 102, as `slidesaver-pack` defaults to.
  doc_->EffectSet = all ? tools::ParseEffectList("1-102") : std::string();
  FillControls();
  Changed();
}

// A cancelled colour dialog leaves the colour and the modified flag untouched.
void MakerWindow::btnColourClick(int which) {
  raster::COLORREF& c = which == 0 ? doc_->Settings.GradientColor1 : doc_->Settings.GradientColor2;
  const auto chosen = form_.ChooseColour(c, which == 0 ? "Gradient from" : "Gradient to");
  if (!chosen) return;
  c = *chosen;
  form_.SetGradientColours(doc_->Settings.GradientColor1, doc_->Settings.GradientColor2);
  UpdateSwatch();
  Changed();
}

// Returns whether a tile was chosen, so rbTileChosen can put the radio back on the gradient when
// the dialog is cancelled.
bool MakerWindow::btnTileClick() {
  const std::vector<std::string> files = form_.ChooseFiles(makerform::FileChoice::TilePicture);
  if (files.empty()) return false;
  doc_->Background = files.front();
  form_.SetBackground(true, FileName(doc_->Background));
  UpdateSwatch();
  Changed();
  return true;
}

// When a tile is already set, nothing more happens. Otherwise the dialog opens, and if it is
// cancelled the radio goes back to the gradient.
void MakerWindow::rbTileChosen() {
  // Without a picture to tile it stays the gradient.
  if (doc_->Background.empty() && !btnTileClick()) form_.SetBackground(false, "");
}

void MakerWindow::rbGradientChosen() {
  doc_->Background.clear();
  form_.SetBackground(false, "");
  UpdateSwatch();
  Changed();
}

void MakerWindow::btnAddMelodiesClick() {
  const std::vector<std::string> files = form_.ChooseFiles(makerform::FileChoice::Melodies);
  if (files.empty()) return;
  doc_->AddMelodies(files);
  RefillMelodies();
  Changed();
}

void MakerWindow::btnRemoveMelodyClick() {
  const int row = form_.CurrentMelody();
  if (row < 0) return;
  doc_->RemoveMelodies({row});
  RefillMelodies();
  Changed();
}

// For example, row 2 moved by +1 gives to = 3, and MoveMelodies({2}, 4) puts it before old row 4,
// which is index 3. Moved by -1 it gives to = 1, and MoveMelodies({2}, 1) puts it at index 1. The
// moved melody stays current.
void MakerWindow::btnMoveMelodyClick(int by) {
  const int row = form_.CurrentMelody();
  const int to = row + by;
  if (row < 0 || to < 0 || to >= static_cast<int>(doc_->Melodies().size())) return;
  doc_->MoveMelodies({row}, by > 0 ? to + 1 : to);
  RefillMelodies(to);
  Changed();
}

// The paths are copied out first, because RemoveMelodies then empties the document's list; they
// are added back in the dragged order. Rows outside the list are skipped, and the form's list is
// not refilled, since it already shows this order.
void MakerWindow::lbMelodiesReordered(const std::vector<int>& order) {
  // Dragged within the list: the list's order is the new order.
  std::vector<std::string> melodies;
  for (int row : order) {
    if (row >= 0 && row < static_cast<int>(doc_->Melodies().size()))
      melodies.push_back(doc_->Melodies()[static_cast<std::size_t>(row)]);
  }
  std::vector<int> all(doc_->Melodies().size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
  doc_->RemoveMelodies(all);
  doc_->AddMelodies(melodies);
  Changed();
}

// The same button stops playback: while a player exists and music is playing, it only closes.
// Otherwise the current melody, or the first when none is current, is opened afresh. The player is
// made once, and its callbacks are posted to the window's thread.
void MakerWindow::btnPlayMelodyClick() {
  if (music_ && media::SdlMusicPlaying()) {
    music_->Close();
    return;
  }
  const int row = std::max(0, form_.CurrentMelody());
  if (row >= static_cast<int>(doc_->Melodies().size())) return;
  if (!music_) {
    music_ = media::CreateSdlPlayer([this](std::function<void()> call) { form_.Post(std::move(call)); });
  }
  const std::string& melody = doc_->Melodies()[static_cast<std::size_t>(row)];
  try {
    music_->Close();
    music_->SetFileName(melody);
    music_->Open();
    music_->Play();
  } catch (const std::exception& e) {
    ShowError(melody + ": " + e.what());
  }
}

void MakerWindow::btnChoosePreviewClick() {
  const std::vector<std::string> files = form_.ChooseFiles(makerform::FileChoice::PreviewBitmap);
  if (files.empty()) return;
  // The file is loaded once only to check that it reads as a bitmap; the document keeps just the
  // path.
  try {
    pictures::LoadBitmapFile(files.front());
  } catch (const std::exception& e) {
    ShowError(files.front() + ": " + e.what());
    return;
  }
  doc_->Preview = files.front();
  UpdatePreviewImage();
  Changed();
}

void MakerWindow::btnDrawPreviewClick() {
  // Clearing Preview switches back to the drawn preview; nothing changes, and nothing is marked
  // modified, when no preview was set.
  if (doc_->Preview.empty()) return;
  doc_->Preview.clear();
  UpdatePreviewImage();
  Changed();
}

// ---- the slideshow, in the pane and full screen ----

void MakerWindow::PrepareShow(bool fullScreen) {
  // One preparation at a time: a click while a show is being written is ignored.
  if (scratchTask_.Running()) return;
  if (fullScreen && players_.Linux.empty()) {
    ShowError("The full-screen preview needs the player: " + players_.LinuxProblem);
    return;
  }
  if (doc_->Pictures().empty()) {
    ShowError("Add pictures first: the slideshow has nothing to show.");
    return;
  }
  tools::SaverJob job;
  try {
    std::string player = players_.Linux;
    if (!fullScreen) {
      // The pane reads only the package; any bytes do for a player.
      player = doc_->PrivateFolder() + "/stub-player";
      if (!IsFile(player)) {
        shell::File f = shell::File::CreateNoFollow(player);
        f.Write("stub", 4);
        f.Close();
      }
      // The running pane show is stopped before its package file is rewritten.
      showPreview_->Stop();
    }
    // One file each, so that the pane never reads what F5 is rewriting.
    job = doc_->Job(player, doc_->PrivateFolder() + (fullScreen ? "/full-show" : "/pane-show"), nullptr);
  } catch (const std::exception& e) {
    ShowError(e.what());
    return;
  }
  // The kind of show and its file are kept for ShowPrepared, which runs later on the window's
  // thread.
  scratchFullScreen_ = fullScreen;
  scratchPath_ = job.Out;
  form_.ShowStatus("Preparing the slideshow...");
  // The sizes are read here, on the window's thread, and copied into the worker.
  const raster::Point screen = form_.ScreenSize(), pane = form_.ShowPaneSize();
  // Without the checks and the drawn preview of a save: only the show.
  scratchTask_.Start(
      [this, job, fullScreen, screen, pane]() -> std::string {
        try {
          if (!fullScreen) {
            // The first picture at once, while the show's saver is written.
            raster::Bitmap first =
                raster::Shrink(tools::DrawFirstScreen(job.Spec, screen.x, screen.y), pane.x, pane.y);
            // firstShowFrame_ is what btnShowClick falls back on when a stopped show gives no
            // still.
            form_.Post([this, first] {
              firstShowFrame_ = first;
              form_.SetShowFrame(first);
            });
          }
          shell::RemoveFile(job.Out);
          shell::File file = shell::File::CreateNoFollow(job.Out);
          slidesaver::WriteSaver(file, job.Player, job.Spec);
          file.Close();
          // An empty string means success; any other text is the error that ShowPrepared reports.
          if (!shell::MakeExecutable(job.Out)) return "cannot make " + job.Out + " executable";
          return {};
        } catch (const std::exception& e) {
          return e.what();
        }
      },
      [this](const std::string& result) { ShowPrepared(result); });
}

void MakerWindow::ShowPrepared(const std::string& result) {
  form_.ShowStatus("");
  if (!result.empty()) {
    ShowError("The slideshow cannot be played: " + result);
    return;
  }
  if (scratchFullScreen_) {
    // Full screen runs the written saver as a program with /s; StartProgram returns an error text
    // when the program cannot start.
    if (const auto error = shell::StartProgram({scratchPath_, "/s"}))
      ShowError("Cannot start " + scratchPath_ + ": " + *error);
    return;
  }
  showPreview_->Start(scratchPath_, form_.ScreenSize(), form_.ShowPaneSize());
  form_.SetShowPlaying(true);
  ClearError();  // what kept it from playing before is mended
}

void MakerWindow::btnShowClick() {
  if (showPreview_->Running()) {
    showPreview_->Stop();
    form_.SetShowPlaying(false);
    // The picture it stopped on, whole; posted, so after the frames in flight.
    raster::Bitmap still = showPreview_->Still();
    // A still with no width means the show had not drawn one.
    if (still.Width() <= 0) still = firstShowFrame_;
    form_.Post([this, still] { form_.SetShowFrame(still); });
    return;
  }
  PrepareShow(false);
}

void MakerWindow::actFullScreenTriggered() { PrepareShow(true); }

// ---- files ----

void MakerWindow::Load(const std::vector<std::string>& args) {
  // Only a single argument that is a regular file holding a package is opened. Several arguments,
  // or a saver given among pictures, all go to AddPictures, which skips anything that is not a
  // picture.
  if (args.size() == 1 && IsFile(args[0]) && IsSaver(args[0])) {
    OpenSaver(args[0]);
    return;
  }
  if (args.empty()) return;
  // The pictures a saver is begun with are where it starts, not a change.
  AddPictures(args, -1);
  SetModified(false);
}

bool MakerWindow::Busy() const {
  return saveTask_.Running() || openTask_.Running() || scratchTask_.Running();
}

void MakerWindow::actNewTriggered() {
  // MaybeSave may start a save and wait for it. Busy then catches an open or a show preparation
  // that is still running.
  if (!MaybeSave()) return;
  if (Busy()) {
    // The save still reads the files of this document's private folder.
    ShowError("Wait for the save to finish first.");
    return;
  }
  showPreview_->Stop();
  form_.SetShowPlaying(false);
  form_.Post([this] { form_.SetShowFrame({}); });  // after the old show's last frames
  // Replacing doc_ drops the old document, and its TempFolder deletes the private folder with
  // everything in it.
  doc_ = std::make_unique<SaverDocument>();
  file_.clear();
  fileIsWindows_ = false;
  ClearError();
  FillControls();
  SetModified(false);
}

void MakerWindow::actOpenTriggered() {
  if (!MaybeSave()) return;
  const std::vector<std::string> files = form_.ChooseFiles(makerform::FileChoice::Saver);
  if (!files.empty()) OpenSaver(files.front());
}

// Called on a worker thread. Throwing SaveCancelled there unwinds Open or MakeSaver to the
// worker's catch, which returns kCancelled; the bar itself is set through Post.
void MakerWindow::ReportProgress(int perMille) {
  if (cancelWork_) throw tools::SaveCancelled();
  form_.Post([this, perMille] { form_.SetProgress(perMille); });
}

// Returns true when the open has started, not when it has succeeded; the outcome arrives in
// OpenFinished.
bool MakerWindow::OpenSaver(const std::string& path) {
  if (Busy()) {
    ShowError("Wait for the save to finish first.");
    return false;
  }
  // Copying a big saver's members takes a while: on a worker, with the
  // save's progress bar and Cancel; the document changes only at the end.
  opening_ = std::make_unique<SaverDocument>();
  openingPath_ = path;
  cancelWork_ = false;
  form_.ShowProgress("Opening");
  openTask_.Start(
      [this, doc = opening_.get(), path]() -> std::string {
        try {
          doc->Open(path,
                    [this](int done, int total) { ReportProgress(total > 0 ? done * 1000 / total : 1000); });
          return {};
        } catch (const tools::SaveCancelled&) {
          return kCancelled;
        } catch (const slidesaver::NoPackageError& e) {
          // Said plainly first; the technical detail on a line of its own.
          return std::string(slidesaver::kNotASaver) + "\n" + e.what();
        } catch (const std::exception& e) {
          return e.what();
        }
      },
      [this](const std::string& result) { OpenFinished(result); });
  return true;
}

void MakerWindow::OpenFinished(const std::string& result) {
  form_.HideProgress();
  // A cancelled or failed open only discards opening_; the current document and its file name stay
  // as they were.
  if (result == kCancelled) {
    opening_.reset();
    ShowError("Opening " + openingPath_ + " cancelled.");
    return;
  }
  if (!result.empty()) {
    opening_.reset();
    ShowError("Cannot open " + openingPath_ + ": " + result);
    form_.Warn("Cannot open " + openingPath_ + ":\n" + result);
    return;
  }
  // Only a successful open stops the pane's show and replaces the document.
  showPreview_->Stop();
  form_.SetShowPlaying(false);
  form_.Post([this] { form_.SetShowFrame({}); });
  doc_ = std::move(opening_);
  file_ = openingPath_;
  // fileIsWindows_ follows the opened file's player, so a later Save writes the same kind of
  // saver.
  fileIsWindows_ = doc_->OpenedWindowsSaver();
  // Pictures to add are likely beside the saver.
  form_.RememberFolder(file_);
  ClearError();
  FillControls();
  SetModified(false);
}

bool MakerWindow::actSaveTriggered() {
  if (file_.empty()) return actSaveAsTriggered();
  // For the system the file was made for, whatever its name says.
  return SaveTo(file_, fileIsWindows_);
}

bool MakerWindow::actSaveAsTriggered() {
  // windows goes in as the current kind and comes back as the kind chosen in the dialog.
  bool windows = fileIsWindows_;
  const std::string path = form_.ChooseSaveFile(file_, !players_.Windows.empty(), windows);
  return !path.empty() && SaveTo(path, windows);
}

bool MakerWindow::SaveTo(const std::string& path, bool windows) {
  // A running show preparation does not block a save; only another save or an open does.
  if (saveTask_.Running() || openTask_.Running()) return false;
  const std::string player = windows ? players_.Windows : players_.Linux;
  if (player.empty()) {
    ShowError(windows ? "Saving a Windows .scr needs the Windows player "
                        "(share/slidesaver/windows/slidesaver.scr), which is not installed."
                      : "Saving needs the player: " + players_.LinuxProblem);
    return false;
  }
  // May wait for thumbnails and ask whether to drop refused pictures; answering no cancels the
  // save.
  if (!LeaveOutRefused()) return false;
  tools::SaverJob job;
  std::vector<std::string> warnings;
  try {
    // Job throws for a text GBK cannot hold or for a bad file; nothing is started then, and the
    // reason goes to the error line.
    job = doc_->Job(player, path, &warnings);
  } catch (const std::exception& e) {
    ShowError(e.what());
    return false;
  }
  ClearError();
  cancelWork_ = false;
  savingTo_ = path;
  savingWindows_ = windows;
  form_.ShowProgress("Saving");
  // The job holds copies of everything; the window may go on changing.
  saveTask_.Start(
      [this, job]() -> std::string {
        tools::SaverJobEvents events;
        // Decoding every picture is about as long as writing them.
        events.Checked = [this](std::int64_t done, std::int64_t total) {
          ReportProgress(total > 0 ? static_cast<int>(done * 500 / total) : 500);
        };
        events.Written = [this](std::int64_t written, std::int64_t total) {
          ReportProgress(500 + (total > 0 ? static_cast<int>(written * 500 / total) : 500));
        };
        try {
          tools::MakeSaver(job, events);
          return {};
        } catch (const tools::SaveCancelled&) {
          return kCancelled;
        } catch (const std::exception& e) {
          return e.what();
        }
      },
      [this](const std::string& result) { SaveFinished(result); });
  std::string warningText;
  for (const std::string& w : warnings) warningText += (warningText.empty() ? "" : "; ") + w;
  if (!warningText.empty()) form_.ShowStatus(warningText, 8000);
  // Reset after Start, so only edits made from now until SaveFinished count; Changed sets it from
  // saveTask_.Running().
  changedDuringSave_ = false;
  return true;
}

void MakerWindow::SaveFinished(const std::string& result) {
  form_.HideProgress();
  if (result == kCancelled) {
    // The message depends only on whether a file already stands at the path.
    ShowError(IsFile(savingTo_) ? "Save cancelled; " + savingTo_ + " is as it was."
                                : "Save cancelled; nothing was written.");
    return;
  }
  if (!result.empty()) {
    std::vector<std::string> about;
    // Pictures named in the error text are recorded, so the error clears itself once all of them
    // are removed.
    for (const std::string& p : doc_->Pictures()) {
      if (result.find(p) != std::string::npos) about.push_back(p);
    }
    ShowError("Not saved: " + result, about);
    form_.Warn("The saver was not saved:\n" + result);
    return;
  }
  file_ = savingTo_;
  fileIsWindows_ = savingWindows_;
  // The document stays modified only when an edit arrived while the save ran, since that edit is
  // not in the saved file.
  SetModified(modified_ && changedDuringSave_);
  form_.ShowStatus("Saved " + file_, 8000);
}

void MakerWindow::actAddPicturesTriggered() {
  const std::vector<std::string> files = form_.ChooseFiles(makerform::FileChoice::Pictures);
  if (!files.empty()) AddPictures(files, -1);
}

void MakerWindow::actRemoveTriggered() {
  const std::vector<int> rows = form_.SelectedPictures();
  if (rows.empty()) return;
  doc_->RemovePictures(rows);
  RefillPictures();
  Changed();
}

// about lists the pictures the message concerns; RefillPictures clears the message once none of
// them is listed any more.
void MakerWindow::ShowError(const std::string& message, std::vector<std::string> about) {
  errorAbout_ = std::move(about);
  form_.ShowError(message);
}

void MakerWindow::ClearError() {
  errorAbout_.clear();
  // With no Linux player, clearing shows the missing-player note instead of an empty line, so that
  // note stays up.
  form_.ShowError(players_.Linux.empty() ? "Saving needs the player: " + players_.LinuxProblem : "");
}

bool MakerWindow::LeaveOutRefused() {
  // A picture's check is its thumbnail's: the ones still decoding are waited for.
  const auto checked = [this] {
    return std::all_of(doc_->Pictures().begin(), doc_->Pictures().end(),
                       [this](const std::string& p) { return thumbCache_.contains(p); });
  };
  if (!checked()) {
    form_.ShowStatus("Checking the pictures...");
    form_.WaitUntil(checked);
    form_.ShowStatus("");
  }
  std::vector<int> rows;
  std::vector<std::string> named;
  std::string list;
  for (std::size_t i = 0; i < doc_->Pictures().size(); ++i) {
    const std::string& path = doc_->Pictures()[i];
    const Thumbnail& t = thumbCache_.at(path);
    if (t.Problem.empty()) continue;
    rows.push_back(static_cast<int>(i));
    if (std::find(named.begin(), named.end(), path) != named.end()) continue;
    named.push_back(path);
    // The pack tool's message names the whole path first; the file's name will do.
    const std::string prefix = "picture " + path + ": ";
    list += "\n" + FileName(path) + ": " +
            (t.Problem.rfind(prefix, 0) == 0 ? t.Problem.substr(prefix.size()) : t.Problem);
  }
  if (rows.empty()) return true;
  const std::string message = "slidesaver-pack refuses " + std::to_string(named.size()) + " of the " +
                              std::to_string(doc_->Pictures().size()) + " pictures:\n" + list +
                              "\n\nLeave them out and save the rest?";
  if (!form_.AskAboutRefused(message)) return false;
  // Every refused row is removed, duplicates included, and the save goes on with the rest.
  doc_->RemovePictures(rows);
  RefillPictures();
  Changed();
  return true;
}

void MakerWindow::Changed() {
  // Overwritten on each edit: it is true while a save is running, which makes SaveFinished keep
  // the document marked as modified.
  changedDuringSave_ = saveTask_.Running();
  SetModified(true);
  if (form_.PreviewPageShown()) UpdatePreviewImage();
}

void MakerWindow::SetModified(bool modified) {
  modified_ = modified;
  UpdateTitle();
}

void MakerWindow::UpdateTitle() {
  form_.SetDocumentName(file_.empty() ? "Untitled" : FileName(file_), modified_);
}

// A save started here can still fail or be cancelled; either leaves modified_ set, so the answer
// is false and the caller stops.
bool MakerWindow::MaybeSave() {
  if (!modified_) return true;
  switch (form_.AskAboutUnsaved()) {
    case makerform::UnsavedAnswer::Cancel: return false;
    case makerform::UnsavedAnswer::Discard: return true;
    case makerform::UnsavedAnswer::Save: break;
  }
  if (!actSaveTriggered()) return false;
  // The save runs on its worker; wait for it here, where the answer is needed.
  form_.WaitUntil([this] { return !saveTask_.Running(); });
  return !modified_;
}

bool MakerWindow::FormCloseQuery() {
  if (!MaybeSave()) return false;
  // Once closing is agreed, running work is told to cancel, and the window waits for it before it
  // goes.
  cancelWork_ = true;
  form_.WaitUntil([this] { return !Busy(); });
  showPreview_->Stop();
  return true;
}

}  // namespace maker
