/*
 * Runs the slideshow's window in its three modes: the settings panel, the preview picture, or the
 * full saver, which FormCreate sets up and the timer then drives through ShowNextPictures.
 * LoadImages builds one frame per target, decodes each distinct picture once (taking the
 * early-decoded first picture when it matches), and draws it at once or through a transition. When
 * spanning, everything is drawn on one canvas over all monitors, and DistributeSpan copies its
 * changed part to each window before every frame. Input goes through DeactivateScrSaver to
 * FinishScreenSaver, which asks permission and closes; FormClose removes temporary files and then
 * opens the exit address or saves the panel.
 */
#include "slideshow/saverwindow.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <utility>

#include "package/files.h"
#include "platform/pictures/picture.h"
#include "platform/shell/codepage.h"
#include "platform/shell/files.h"
#include "slideshow/compose.h"
#include "slideshow/input.h"
#include "slideshow/playlist.h"
#include "slideshow/wallpaper.h"
#include "transitions/trans.h"

namespace slidesaver {

// The window as the transition engine sees it: frames are presented and
// input is handled between them, at most once a refresh of the screen the
// window is on.
class SaverWindow::EngineHost final : public TransitionHost {
 public:
  explicit EngineHost(forms::Application& app) : app_(app) {}
  void Sleep(int milliseconds) override { app_.Sleep(milliseconds); }
  void ProcessMessages() override {
    if (beforePresent) beforePresent();
    app_.ProcessMessages();
  }
  void MessageBox(const std::string& text, const std::string& caption) override {
    app_.MessageBox(text, caption, forms::MessageBoxIcon::None);
  }
  Clock::time_point Now() override { return app_.Now(); }
  void WaitUntil(Clock::time_point when) override { app_.WaitUntil(when); }
  void PrepareFrame() override {
    if (beforePresent) beforePresent();
    app_.PrepareFrame();
  }
  // A rate of zero or less counts as unknown and falls back to the engine's default; at 75 Hz a
  // frame lasts about 13.3 ms.
  Clock::duration RefreshPeriod() override {
    const double hertz = app_.MainForm().RefreshRate();
    if (hertz <= 0) return TransitionHost::RefreshPeriod();
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / hertz));
  }

  // Runs before each frame goes to the screen.
  std::function<void()> beforePresent;

 private:
  forms::Application& app_;
};

// Both timers start off, and the slide timer's 5000 ms is replaced by the package's Seconds once
// it is read. transitions_ and group_ receive *engineHost_, so it must be declared before them for
// the reference to be valid.
SaverWindow::SaverWindow(const SaverServices& s)
    : app_(s.App),
      player_(s.MPlay),
      screenSaver_(s.ScreenSaver),
      settings_(s.Settings),
      openAddress_(s.OpenAddress),
      packagePath_(s.PackagePath),
      applyWallpaper_(s.ApplyWallpaper),
      earlyPicture_(s.Early),
      timer_(app_.CreateTimer()),
      previewTimer_(app_.CreateTimer()),
      engineHost_(std::make_unique<EngineHost>(app_)),
      transitions_(*engineHost_),
      group_(*engineHost_),
      allMonitors_(s.AllMonitors) {
  Form().SetCaption("屏幕保护");
  Form().SetColor(raster::RGB(0, 0, 0));
  timer_->SetEnabled(false);
  timer_->SetInterval(5000);
  timer_->OnTimer = [this] { TimerTimer(); };
  previewTimer_->SetEnabled(false);
  previewTimer_->SetInterval(200);
  Form().OnShow = [this] { FormShow(); };
  Form().OnHide = [this] { FormHide(); };
  Form().OnClose = [this] { FormClose(); };
  player_.OnNotify = [this] { MPlayNotify(); };
  app_.OnEndSession = [this] { EndSession(); };
}

SaverWindow::~SaverWindow() {
  CfgBox.reset();  // it unhooks itself from the preview timer
  // The platform objects outlive the window; none may call back into it.
  timer_->OnTimer = nullptr;
  previewTimer_->OnTimer = nullptr;
  Form().OnShow = Form().OnHide = Form().OnClose = nullptr;
  Form().OnKeyDown = nullptr;
  player_.OnNotify = nullptr;
  app_.OnEndSession = nullptr;
  app_.OnMonitorsChanged = nullptr;
  app_.SetInputFilter(nullptr);
}

void SaverWindow::ScreenSaverMainSaverActive() { MainSaverActive = true; }

// The preview also counts as a running saver, so FillPanel builds no panel for it and FormCreate
// takes the preview branch.
void SaverWindow::ScreenSaverPreviewActive() {
  PreviewMode = true;
  ScreenSaverMainSaverActive();
}

// Config mode keeps the form's black colour, since ShowPackageSettings recolours it only outside
// config mode.
void SaverWindow::ScreenSaverConfigBoxActive() { ReadData(true); }

bool SaverWindow::ReadData(bool ConfigMode) {
  const raster::Rect client = Form().ClientRect();
  // The reader calls this to fold the user's stored settings into the header and texts it has
  // read; the monitors mode is read in the same step, under the package's title.
  const auto fold = [this](PackageHeader& header, TSCVarSizeInfo& texts) {
    ReadStoredSettings(settings_, header, texts);
    Monitors = ReadMonitorsMode(settings_, texts.Title);
  };
  try {
    Package = slidesaver::ReadData(ReadRequest{
        .ExePath = packagePath_,
        .FoldStoredSettings = fold,
        .Width = client.Width(),
        .Height = client.Height(),
        .ConfigMode = ConfigMode,
    });
  } catch (const ReadError& e) {
    // Settings the reader had settled before it failed still set the title, which the error box
    // then uses as its caption.
    if (e.Settled) ShowPackageSettings(e.Settled->Header, e.Settled->Texts, ConfigMode);
    std::fprintf(stderr, "slidesaver: cannot read the package: %s\n", e.what());
    app_.MessageBox(kReadErrorText, app_.Title(), forms::MessageBoxIcon::Error);
    app_.Terminate();
    return false;
  }
  ShowPackageSettings(Package.Header, Package.Texts, ConfigMode);
  return true;
}

void SaverWindow::ShowPackageSettings(const PackageHeader& header, const TSCVarSizeInfo& texts,
                                      bool ConfigMode) {
  // Seconds become the timer's milliseconds: 8 gives 8000.
  Timer().SetInterval(header.Seconds * 1000);
  FillPanel(header, texts);
  const std::string title = shell::AnsiToUtf8(texts.Title);
  app_.SetTitle(title);
  Form().SetCaption(title);
  // FillPanel has just built the panel unless a saver runs, so only the settings dialog gets the
  // web address.
  if (CfgBox) CfgBox->SetWebAddress(shell::AnsiToUtf8(texts.WebAddress));
  // The saver's window shows the background's first colour behind it.
  if (!ConfigMode) Form().SetColor(header.GradientColor1);
}

void SaverWindow::LoadPreviewImage() {
  if (std::optional<raster::Bitmap> preview = slidesaver::LoadPreviewImage(packagePath_)) {
    Form().SetStretchedPicture(*preview);
  }
}

// Branches on the flags the screen-saver host set earlier: with neither flag the settings panel
// starts, and PreviewMode shows the preview picture. The full saver then runs in this order:
// seeding, reading, monitors, music, input filter, backgrounds, first picture and timer.
void SaverWindow::FormCreate() {
  Form().SetToolWindowStyle();
  if (!MainSaverActive) {
    StartPanel();
    return;
  }
  FirstPicture = true;
  if (PreviewMode) {
    Form().SetColor(raster::RGB(0, 0, 0));
    LoadPreviewImage();
    return;
  }
  if (earlyPicture_) {
    raster::Rng().Seed(earlyPicture_->Seed());  // so that the same first picture comes out
  } else {
    raster::Randomize();
  }
  Package.Background = raster::Bitmap();
  if (!ReadData(false)) return;
  const PackageHeader& h = Package.Header;
  screens_.clear();
  // screens_[0] is always the main form; ArrangeScreens and the background choice in Targets rely
  // on it.
  Screen main;
  main.form = &Form();
  main.monitor = Form().ClientRect();
  screens_.push_back(std::move(main));
  if (allMonitors_) {
    ArrangeScreens(false);
    app_.OnMonitorsChanged = [this] { MonitorsChanged(); };
  }
  if (!h.Mute) {
    // With shuffle, the first melody is left to MPlayNotify, the handler for a melody's end, which
    // draws from the deck through NextMelody once the player reports success; otherwise the stored
    // current melody plays.
    if (h.Shuffle) {
      MPlayNotify();
    } else {
      LoadMelody(Package.CurrentMelody);
    }
  }
  if (screenSaver_.HandlesInput()) {
    app_.SetInputFilter([this](const forms::InputEvent& input) { DeactivateScrSaver(input); });
  }
  // Until a picture decodes (and with none that does) the saver shows its
  // background, not a black screen.
  DrawBackgrounds();
  // Reset and then advanced once, CurrentPicture holds the first picture the order gives.
  Package.CurrentPicture = -1;
  ChooseNextCounter();
  if (Package.PictureTable.empty()) {
    // -1 would be the desktop's copy: a saver without pictures stays on
    // its background, with its music.
  } else if (h.DesktopStart) {
    // The desktop copy is drawn at once; with FirstPicture cleared, the first real picture then
    // comes in with a transition over it.
    FirstPicture = false;
    LoadImage(-1);
  } else {
    ShowNextPictures();
    ChooseNextCounter();
  }
  if (h.PictureCount > 1) {
    // With DesktopStart the first tick comes after 1 ms to replace the desktop copy, and
    // TimerTimer then sets the interval back to Seconds. A single picture needs no timer.
    Timer().SetInterval(h.DesktopStart ? 1 : h.Seconds * 1000);
    Timer().SetEnabled(true);
  } else {
    Timer().SetEnabled(false);
  }
}

void SaverWindow::FormShow() {
  // Every monitor's window comes up with the main one.
  for (std::size_t k = 1; k < screens_.size(); ++k) screens_[k].form->Show();
  StartPos = app_.CursorPos();
}

void SaverWindow::FormHide() { app_.SetInputFilter(nullptr); }

void SaverWindow::TimerTimer() {
  // The timer stays off while a picture and its transition play, so a long transition never has a
  // tick waiting; it restarts only if the window is still open and there is more than one picture.
  Timer().SetEnabled(false);
  ShowNextPictures();
  // An aborted transition can close the window inside ShowNextPictures.
  if (closed_) return;
  ChooseNextCounter();
  if (Package.Header.PictureCount > 1 && !PreviewMode) {
    Timer().SetInterval(Package.Header.Seconds * 1000);
    Timer().SetEnabled(true);
  }
}

void SaverWindow::ChooseNextCounter() {
  // The header's ImageOrder decides the step; PictureDeck carries the order's state between calls.
  Package.CurrentPicture = NextPicture(Package.CurrentPicture, Package.Header.PictureCount,
                                       Package.Header.ImageOrder, PictureDeck, raster::Rng());
}

void SaverWindow::GrabDesktop(raster::Canvas& canvas, raster::Point origin) { app_.GrabDesktop(canvas, origin); }

std::vector<raster::Rect> SaverWindow::Screens() const {
  std::vector<raster::Rect> rects;
  for (const Screen& s : screens_) rects.push_back(s.monitor);
  return rects;
}

// Fits the windows to the current monitor list. A full arrangement puts the main form on the first
// monitor and keeps each other window whose rect equals a monitor not yet taken; onlyAdd keeps
// every window and the main form's rect. Each monitor left uncovered then gets a window, and
// backgrounds are rebuilt where a window's size changed.
void SaverWindow::ArrangeScreens(bool onlyAdd) {
  std::vector<raster::Rect> monitors = app_.Monitors();
  if (monitors.empty()) return;
  // The main form stays, on the first monitor; the others keep their
  // window where one stands on them already.
  std::vector<bool> covered(monitors.size(), false);
  if (!onlyAdd) {
    screens_[0].monitor = monitors[0];
    covered[0] = true;
  } else {
    for (std::size_t m = 0; m < monitors.size(); ++m) {
      // The main form covers a monitor only if its rect equals that monitor's exactly.
      covered[m] = monitors[m] == screens_[0].monitor;
    }
  }
  std::vector<Screen> kept;
  for (std::size_t k = 1; k < screens_.size(); ++k) {
    Screen& s = screens_[k];
    bool matched = false;
    for (std::size_t m = 0; m < monitors.size(); ++m) {
      // Of two windows on the same rect, only the first claims the monitor.
      if (!covered[m] && monitors[m] == s.monitor) {
        covered[m] = matched = true;
        break;
      }
    }
    // Without onlyAdd, an unmatched window is not kept and is dropped when screens_ is cut back to
    // the main form below.
    if (matched || onlyAdd) kept.push_back(std::move(s));
  }
  // Windows whose monitor went are reused for monitors without one, the
  // rest closed.
  std::vector<Screen> spare;
  if (!onlyAdd) {
    std::vector<Screen> stay;
    for (Screen& s : kept) {
      bool onMonitor = false;
      for (const raster::Rect& m : monitors) onMonitor = onMonitor || m == s.monitor;
      (onMonitor ? stay : spare).push_back(std::move(s));
    }
    kept = std::move(stay);
  }
  screens_.resize(1);
  for (Screen& s : kept) screens_.push_back(std::move(s));
  const PackageHeader& h = Package.Header;
  for (std::size_t m = 0; m < monitors.size(); ++m) {
    if (covered[m]) continue;
    Screen s;
    if (!spare.empty()) {
      s = std::move(spare.back());
      spare.pop_back();
    } else {
      s.owned = app_.CreateMonitorForm();
      s.form = s.owned.get();
      s.form->SetCaption(app_.Title());
      s.form->SetColor(h.GradientColor1);
      s.form->SetToolWindowStyle();
    }
    s.monitor = monitors[m];
    // -1 means no picture is shown here yet; MonitorsChanged gives such a window ShownPicture.
    s.shown = -1;
    s.form->MakeFullScreenOn(s.monitor);
    screens_.push_back(std::move(s));
  }
  for (Screen& s : spare) s.form->Hide();
  spare.clear();
  if (!onlyAdd) screens_[0].form->MakeFullScreenOn(screens_[0].monitor);
  // Each window's background at its monitor's size.
  for (std::size_t k = 0; k < screens_.size(); ++k) {
    Screen& s = screens_[k];
    raster::Bitmap& background = k == 0 ? Package.Background : s.background;
    // A background already at the monitor's size is kept, e.g. a 1920x1080 window on another
    // 1920x1080 monitor.
    if (background.Width() == s.monitor.Width() && background.Height() == s.monitor.Height()) continue;
    try {
      background = BuildBackground(Package, s.monitor.Width(), s.monitor.Height());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "slidesaver: the background cannot be drawn: %s\n", e.what());
      // A failed build leaves a plain bitmap of the first gradient colour at the monitor's size.
      background = raster::Bitmap(s.monitor.Width(), s.monitor.Height(), raster::PixelFromColor(h.GradientColor1));
    }
  }
  // Only a full arrangement rebuilds the span; MonitorsChanged uses onlyAdd while a transition may
  // be drawing on the span canvas.
  if (!onlyAdd) SetUpSpan();
}

void SaverWindow::SetUpSpan() {
  // The old span and its hook go first, so a layout that no longer spans draws on the windows
  // directly.
  spanCanvas_.reset();
  spanImage_ = raster::Bitmap();
  spanBackground_ = raster::Bitmap();
  engineHost_->beforePresent = nullptr;
  if (!Spanning()) return;
  spanArea_ = {};
  // The span covers every monitor: 0,0-1920,1080 and 1920,0-3200,1024 give 0,0-3200,1080.
  for (const Screen& s : screens_) spanArea_ = raster::Union(spanArea_, s.monitor);
  try {
    spanBackground_ = BuildBackground(Package, spanArea_.Width(), spanArea_.Height());
  } catch (const std::exception&) {
    spanBackground_ = raster::Bitmap(spanArea_.Width(), spanArea_.Height(),
                                  raster::PixelFromColor(Package.Header.GradientColor1));
  }
  // Drawing goes to a copy, so spanBackground_ stays as built for every later frame.
  spanImage_ = spanBackground_;
  spanCanvas_ = std::make_unique<raster::Canvas>(spanImage_);
  engineHost_->beforePresent = [this] { DistributeSpan(); };
}

void SaverWindow::DistributeSpan() {
  if (!spanCanvas_) return;
  // Only the region the canvas reports as changed is copied.
  const raster::Rect dirty = spanCanvas_->TakeDirty();
  if (dirty.Empty()) return;
  // In the coordinates of all monitors, as theirs are.
  const raster::Rect changed{dirty.left + spanArea_.left, dirty.top + spanArea_.top,
                          dirty.right + spanArea_.left, dirty.bottom + spanArea_.top};
  for (Screen& s : screens_) {
    const raster::Rect part = raster::Intersect(changed, s.monitor);
    if (part.Empty()) continue;
    const raster::Rect to{part.left - s.monitor.left, part.top - s.monitor.top, part.right - s.monitor.left,
                       part.bottom - s.monitor.top};
    const raster::Rect from{part.left - spanArea_.left, part.top - spanArea_.top, part.right - spanArea_.left,
                         part.bottom - spanArea_.top};
    s.form->ImageCanvas().CopyRect(to, spanImage_, from);
  }
}

void SaverWindow::DrawBackgrounds() {
  if (Spanning()) {
    spanCanvas_->Draw(0, 0, spanBackground_);
    DistributeSpan();
    return;
  }
  for (std::size_t k = 0; k < screens_.size(); ++k) {
    screens_[k].form->ImageCanvas().Draw(0, 0, k == 0 ? Package.Background : screens_[k].background);
  }
}

// There is one target per drawing surface: the span alone when spanning, otherwise each window
// with its monitor rect and background. width is what TransitionSteps counts its steps from.
std::vector<SaverWindow::Target> SaverWindow::Targets() {
  std::vector<Target> targets;
  if (Spanning()) {
    targets.push_back({spanCanvas_.get(), spanArea_, &spanBackground_, spanArea_.Width()});
    return targets;
  }
  if (screens_.size() <= 1) {
    // The one window: its client area, and the step count from its outer
    // width, which full screen is the screen's.
    const raster::Rect client = Form().ClientRect();
    targets.push_back({&Form().ImageCanvas(), client, &Package.Background, Form().Width()});
    return targets;
  }
  for (std::size_t k = 0; k < screens_.size(); ++k) {
    Screen& s = screens_[k];
    targets.push_back(
        {&s.form->ImageCanvas(), s.monitor, k == 0 ? &Package.Background : &s.background, s.monitor.Width()});
  }
  return targets;
}

void SaverWindow::ShowNextPictures() {
  // With MonitorsMode::Each and several windows, every window after the first advances the
  // counter, so three monitors show three successive pictures; the last stays current for the next
  // ChooseNextCounter.
  if (Monitors != MonitorsMode::Each || screens_.size() <= 1) {
    LoadImage(Package.CurrentPicture);
    return;
  }
  std::vector<int> indexes;
  for (std::size_t k = 0; k < screens_.size(); ++k) {
    if (k > 0) ChooseNextCounter();
    indexes.push_back(Package.CurrentPicture);
  }
  LoadImages(indexes);
}

void SaverWindow::LoadImage(int Index) {
  // One index per target, as LoadImages requires: one for the span, otherwise one per window and
  // at least one.
  LoadImages(std::vector<int>(Spanning() ? 1 : std::max<std::size_t>(1, screens_.size()), Index));
}

void SaverWindow::LoadImages(const std::vector<int>& indexes) {
  const std::vector<Target> targets = Targets();
  if (indexes.size() != targets.size()) return;
  std::vector<raster::Bitmap> frames;
  for (const Target& t : targets)
    frames.push_back(BackgroundFrame(t.area.Width(), t.area.Height(), *t.background));
  // -1 first means the desktop copy for every target, each grabbed at its area's origin; a failing
  // grab leaves the remaining targets undrawn.
  if (indexes[0] == -1) {
    try {
      for (std::size_t i = 0; i < targets.size(); ++i) {
        raster::Canvas frameCanvas(frames[i]);
        GrabDesktop(frameCanvas, {targets[i].area.left, targets[i].area.top});
        targets[i].image->Draw(0, 0, frames[i]);
      }
      DistributeSpan();
    } catch (...) {
    }
    return;
  }
  const PackageHeader& h = Package.Header;
  const FitMode fit = FitModeOf(h.Stretch, h.Resize);
  // Each picture is decoded once, for the largest frame it goes on.
  int hintWidth = 0, hintHeight = 0;
  for (const Target& t : targets) {
    // For example, monitors of 1920x1080 and 1280x1024 give a hint of 1920x1080.
    hintWidth = std::max(hintWidth, t.area.Width());
    hintHeight = std::max(hintHeight, t.area.Height());
  }
  // A picture shown smaller than its size may be decoded smaller.
  const pictures::SizeHint hint = DecodeHint(fit, hintWidth, hintHeight);
  struct Decoded {
    int index;
    raster::Bitmap picture;
    pictures::PictureSize natural;
  };
  std::vector<Decoded> decoded;
  std::vector<std::size_t> drawn;  // the targets that got their picture
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const int Index = indexes[i];
    // Nothing from the package reaches the tables' indexes unchecked.
    if (Index < 0 || static_cast<std::size_t>(Index) >= Package.PictureTable.size()) continue;
    auto found =
        std::find_if(decoded.begin(), decoded.end(), [Index](const Decoded& d) { return d.index == Index; });
    if (found == decoded.end()) {
      try {
        const MemberEntry& entry = Package.PictureTable[static_cast<std::size_t>(Index)];
        Decoded d{Index, {}, {}};
        std::optional<raster::Bitmap> early;
        // The early picture is offered once: exchange clears the pointer, so later decodes never
        // wait on it, and Take's nullopt for another picture or size falls back to decoding here.
        if (EarlyPicture* e = std::exchange(earlyPicture_, nullptr)) {
          early = e->Take(Package.ExePath, entry, hint, &d.natural);
        }
        d.picture = early ? std::move(*early) : LoadMemberPicture(Package, entry, "SSIMG", hint, &d.natural);
        decoded.push_back(std::move(d));
        found = decoded.end() - 1;
      } catch (const std::exception& e) {
        // The slideshow goes on with the next picture; the reason is for
        // whoever looks at the terminal or the log, once for each picture.
        if (reportedSkips_.insert(Index).second) {
          const std::string line = "Picture " + std::to_string(Index) + " skipped: " + e.what();
          std::fprintf(stderr, "slidesaver: %s\n", line.c_str());
          LogStep(line);
        }
        continue;
      } catch (...) {
        continue;
      }
    }
    try {
      raster::Canvas frameCanvas(frames[i]);
      DrawFittedPicture(frameCanvas, fit, found->picture, found->natural);
      drawn.push_back(i);
    } catch (...) {
    }
  }
  if (drawn.empty()) return;
  // ShownPicture is the first drawn target's picture; each window also keeps its own, which F2 and
  // MonitorsChanged use.
  ShownPicture = indexes[drawn[0]];
  for (std::size_t i : drawn) {
    if (!Spanning() && i < screens_.size()) screens_[i].shown = indexes[i];
  }
  // The first picture, and redraws after a change of monitors, appear without a transition.
  if (FirstPicture) {
    for (std::size_t i : drawn) targets[i].image->Draw(0, 0, frames[i]);
    DistributeSpan();
  } else {
    const int effect = RandomEffect(Package.Texts.EffectSet, raster::Rng());
    if (drawn.size() == 1) {
      const Target& t = targets[drawn[0]];
      PlayTransition(transitions_, *t.image, frames[drawn[0]], effect, Pacing::Clock(),
                     TransitionSteps(t.width, h.EffectSpeed));
      DistributeSpan();
      // Input during a transition only aborts it, since FinishScreenSaver then sees it busy; now
      // that it is over, closing is asked again with the host's permission.
      if (transitions_.Aborted()) FinishScreenSaver(true);
    } else {
      std::vector<TransitionGroup::Job> jobs;
      for (std::size_t i : drawn) {
        jobs.push_back({targets[i].image, &frames[i], TransitionSteps(targets[i].width, h.EffectSpeed)});
      }
      group_.Play(jobs, effect, Pacing::Clock());
      if (group_.Aborted()) {
        // Every monitor shows its whole picture before anything is asked.
        for (Screen& s : screens_) s.form->RepaintImage();
        FinishScreenSaver(true);
      }
    }
  }
  FirstPicture = false;
  // A change of monitors deferred during the transition is handled now that it has ended.
  if (monitorsPending_ && !closed_) MonitorsChanged();
}

const SaverWindow::Screen* SaverWindow::ScreenUnderPointer() const {
  // Monitor rects are half-open: with monitors at 0 and 1920, a pointer at x 1920 is on the
  // second.
  if (screens_.size() <= 1 || Spanning()) return nullptr;
  const raster::Point at = app_.CursorPos();
  for (const Screen& s : screens_) {
    const raster::Rect& m = s.monitor;
    if (at.x >= m.left && at.x < m.right && at.y >= m.top && at.y < m.bottom) return &s;
  }
  return nullptr;
}

int SaverWindow::PictureUnderPointer() const {
  const Screen* s = ScreenUnderPointer();
  return s ? s->shown : ShownPicture;
}

void SaverWindow::MonitorsChanged() {
  if (closed_ || screens_.empty()) return;
  // During a transition, windows are only added for new monitors and shown on their background;
  // the full arrangement runs from LoadImages after the transition.
  if (TransitionBusy()) {
    // Transitions draw on the windows there are; new monitors are covered
    // at once, the rest waits for the transition's end.
    monitorsPending_ = true;
    const std::size_t before = screens_.size();
    ArrangeScreens(true);
    for (std::size_t k = before; k < screens_.size(); ++k) {
      screens_[k].form->ImageCanvas().Draw(0, 0, screens_[k].background);
      screens_[k].form->Show();
    }
    return;
  }
  monitorsPending_ = false;
  ArrangeScreens(false);
  DrawBackgrounds();
  for (Screen& s : screens_) s.form->Show();
  // Each shows its picture again, at its new size, without a transition.
  if (!Package.PictureTable.empty() && ShownPicture >= 0) {
    std::vector<int> indexes;
    if (Spanning()) {
      indexes.push_back(ShownPicture);
    } else {
      for (Screen& s : screens_) indexes.push_back(s.shown >= 0 ? s.shown : ShownPicture);
    }
    // FirstPicture is forced on for the redraw, so no transition plays, and is then restored.
    const bool first = std::exchange(FirstPicture, true);
    LoadImages(indexes);
    FirstPicture = first;
  }
}

void SaverWindow::LoadMelody(int Index) { PlayMelody(player_, Package, Index); }

void SaverWindow::MPlayNotify() {
  // Only a melody that ended successfully moves the playlist on.
  if (player_.GetNotifyValue() != media::NotifyValue::Successful) return;
  try {
    player_.SetNotify(false);
    player_.Close();
    const int n = static_cast<int>(Package.MusicTable.size());
    if (Package.CurrentMelody >= 0 && Package.CurrentMelody < n) {
      // The finished melody's temporary file is removed once the player has closed it.
      const std::string file = MelodyFile(Package, Package.CurrentMelody);
      if (!file.empty()) shell::RemoveFile(file);
    }
    const PackageHeader& h = Package.Header;
    Package.CurrentMelody = NextMelody(Package.CurrentMelody, n, h.Shuffle, h.Loop, Music, raster::Rng());
    if (Package.CurrentMelody >= 0 && Package.CurrentMelody < n) LoadMelody(Package.CurrentMelody);
  } catch (...) {
  }
}

void SaverWindow::DeactivateScrSaver(const forms::InputEvent& input) {
  // Input that arrives while suspended, e.g. during the permission dialog or an error box, is
  // ignored.
  if (Suspended) return;
  bool end = InputEndsSaver(input, StartPos);
  if (end && PressesKey(input, forms::Key::F1)) {
    // F1 on ending input replaces the exit address FormClose opens, when an F1 address is set.
    if (!Package.Texts.F1Address.empty()) Package.Texts.ExitAddress = Package.Texts.F1Address;
  }
  if (end && PressesKey(input, forms::Key::F2)) {
    // F2 never ends the saver: it sets the picture under the pointer as the wallpaper, and a
    // failure shows in a box.
    end = false;
    try {
      SetCurrentImageAsWallpaper();
    } catch (const std::exception& e) {
      ReportError(e);
    }
  }
  FinishScreenSaver(end);
}

void SaverWindow::FinishScreenSaver(bool DoClose) {
  if (closed_) return;
  // Permission is asked only outside a transition, with the timer stopped and input ignored while
  // the host asks. During a transition, the transition is aborted instead, and LoadImages asks
  // after it ends.
  if (DoClose && !TransitionBusy()) {
    Suspend();
    const bool allowed = screenSaver_.ClosePermission();
    Resume();
    if (!allowed) DoClose = false;
  }
  if (!DoClose) return;
  try {
    player_.SetNotify(false);
    player_.Close();
    if (TransitionBusy()) {
      AbortTransition();
    } else {
      Form().Close();
    }
  } catch (...) {
  }
}

void SaverWindow::Suspend() {
  Suspended = true;
  Timer().SetEnabled(false);
}

void SaverWindow::Resume() {
  Timer().SetEnabled(true);
  Suspended = false;
}

void SaverWindow::SetCurrentImageAsWallpaper() {
  const std::vector<MemberEntry>& pictures = Package.PictureTable;
  // The picture on the monitor under the pointer, otherwise the last one shown.
  const int shown = PictureUnderPointer();
  if (shown < 0 || static_cast<std::size_t>(shown) >= pictures.size()) return;
  // The text stays until the next picture covers it, on the monitor the
  // picture was taken from.
  const Screen* screen = ScreenUnderPointer();
  forms::Form* form = screen ? screen->form : &Form();
  form->ImageTextOut(kWallpaperTextX, kWallpaperTextY, kWallpaperText);
  form->RepaintImage();
  const std::string path = ExportWallpaperBitmap(Package, pictures[static_cast<std::size_t>(shown)]);
  // A stretched slideshow sets a stretched wallpaper, any other a centred one.
  WriteWallpaperSettings(settings_, path, Package.Header.Stretch ? kWallpaperStretched : kWallpaperCentred,
                         applyWallpaper_);
}

void SaverWindow::ReportError(const std::exception& e) {
  std::fprintf(stderr, "slidesaver: %s\n", e.what());
  // The system's own box loop would never pass its input to our filter.
  const bool wasSuspended = Suspended;
  Suspended = true;
  app_.MessageBox(e.what(), app_.Title(), forms::MessageBoxIcon::Error);
  // The flag is restored, not cleared, so a box shown while suspended leaves it set.
  Suspended = wasSuspended;
}

void SaverWindow::EndSession() {
  // Unlike FinishScreenSaver, an ending session asks no permission.
  if (closed_) return;
  player_.SetNotify(false);
  player_.Close();
  if (TransitionBusy()) AbortTransition();
  Form().Close();
}

void SaverWindow::FillPanel(const PackageHeader& header, const TSCVarSizeInfo& texts) {
  // Saver and preview modes show no dialog, so they build no panel.
  if (MainSaverActive) return;
  // The panel is built once and refilled on each later read.
  if (!CfgBox) {
    CfgBox = std::make_unique<TCfgPanel>(PanelServices{
        .Form = Form(),
        .tmrPreviewTrans = tmrPreviewTrans(),
        .OpenAddress = openAddress_,
        .ShowAbout = [this] { btnAboutClick(); },
        .Transitions = transitions_,
    });
  }
  PanelSettings panel = PanelFromSettings(header, texts);
  panel.Monitors = Monitors;
  CfgBox->FillPanel(panel);
}

void SaverWindow::StartPanel() {
  if (CfgBox) CfgBox->StartPanel();
}

void SaverWindow::btnAboutClick() {
  if (AboutWindow) AboutWindow->ShowModal();
}

void SaverWindow::FormClose() {
  // Runs once; closed_ then stops TimerTimer, MonitorsChanged, FinishScreenSaver and EndSession.
  if (closed_) return;
  closed_ = true;
  AbortTransition();
  Timer().SetEnabled(false);
  tmrPreviewTrans().SetEnabled(false);
  app_.OnMonitorsChanged = nullptr;
  for (std::size_t k = 1; k < screens_.size(); ++k) screens_[k].form->Hide();
  Form().Hide();
  app_.ShowCursor(true);
  try {
    shell::RemoveFile(TempDirectory() + "SSDATA.DAT");
  } catch (...) {
  }
  if (!PreviewMode) {
    const int melody = Package.CurrentMelody;
    if (melody >= 0 && static_cast<std::size_t>(melody) < Package.MusicTable.size()) {
      try {
        player_.SetNotify(false);
        player_.Close();  // the file cannot go while it plays
        if (const std::string file = MelodyFile(Package, melody); !file.empty()) shell::RemoveFile(file);
      } catch (...) {
      }
    }
    // A running saver opens the exit address, which is F1's if F1 replaced it; the settings dialog
    // writes the panel to the registry with the package's title.
    if (MainSaverActive) {
      if (!Package.Texts.ExitAddress.empty() && openAddress_) {
        openAddress_(shell::AnsiToUtf8(Package.Texts.ExitAddress));
      }
    } else if (settings_ && CfgBox) {
      try {
        WriteStoredSettings(*settings_, Package.Texts.Title, CfgBox->ReadPanel());
      } catch (const std::exception& e) {
        // Losing the user's choices silently would be worse than telling them.
        std::fprintf(stderr, "slidesaver: the settings were not saved: %s\n", e.what());
        app_.MessageBox(std::string("设置无法保存:\n") + e.what(), app_.Title(),
                        forms::MessageBoxIcon::Error);
      }
    }
  }
  if (MainSaverActive) {
    // After the saver has closed, its background and picture table are emptied.
    Package.Background = raster::Bitmap();
    Package.PictureTable.clear();
    Package.PictureTable.shrink_to_fit();
  }
}

}  // namespace slidesaver
