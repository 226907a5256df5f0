/*
 * Runs the full-screen slideshow. Start reads the package, puts a window on each monitor, starts
 * the music and the input filter, shows the first picture and arms the slide timer; each tick
 * shows the pictures for CurrentPicture and then advances it. Every target gets a frame composed
 * over its background, which is drawn straight in or brought on by a transition that runs inside
 * the call. In Span mode everything is drawn onto one image across all monitors, and
 * DistributeSpan copies its changed part to each window before every present. Input, the end of
 * the session and transition aborts all lead to Finish or OnClosed, which closed_ keeps from
 * running twice.
 */
#include "slideshow/slideshow.h"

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

Slideshow::Slideshow(const SlideshowServices& s)
    : ModeWindow(s.app, s.settings, s.packagePath),
      player_(s.player),
      screenSaver_(s.screenSaver),
      openAddress_(s.openAddress),
      applyWallpaper_(s.applyWallpaper),
      earlyPicture_(s.early),
      allMonitors_(s.allMonitors),
      slideTimer_(app_.CreateTimer()),
      engineHost_(app_),
      transitions_(engineHost_),
      group_(engineHost_) {
  slideTimer_->SetEnabled(false);
  // This interval stays in effect only until the package's read sets Seconds * 1000 through
  // ShowSettings.
  slideTimer_->SetInterval(5000);
  slideTimer_->OnTimer = [this] { OnSlideTimer(); };
  Form().OnShow = [this] { OnShown(); };
  // A hidden form no longer filters the application's input.
  Form().OnHide = [this] { app_.SetInputFilter(nullptr); };
  Form().OnClose = [this] { OnClosed(); };
  player_.OnNotify = [this] { OnMelodyEnded(); };
  app_.OnEndSession = [this] { OnEndSession(); };
}

Slideshow::~Slideshow() {
  // The platform objects outlive the slideshow; none may call back into it.
  slideTimer_->OnTimer = nullptr;
  Form().OnShow = Form().OnHide = Form().OnClose = nullptr;
  player_.OnNotify = nullptr;
  app_.OnEndSession = nullptr;
  app_.OnMonitorsChanged = nullptr;
  app_.SetInputFilter(nullptr);
}

void Slideshow::ShowSettings(const PackageHeader& header, const PackageTexts&) {
  // For example, Seconds 7 gives a 7000 ms interval.
  SlideTimer().SetInterval(header.Seconds * 1000);
  // The saver's window shows the background's first colour behind it.
  Form().SetColor(header.GradientColor1);
}

void Slideshow::Start() {
  Form().SetToolWindowStyle();
  firstPicture_ = true;
  if (earlyPicture_) {
    // The seed must be set before the read and AdvancePicture draw their first numbers.
    raster::Rng().Seed(earlyPicture_->Seed());  // so that the same first picture comes out
  } else {
    raster::Randomize();
  }
  package_.Background = raster::Bitmap();
  if (!ReadPackage(false)) return;
  const PackageHeader& h = package_.Header;
  screens_.clear();
  Screen main;
  main.form = &Form();
  // Until ArrangeScreens moves it onto monitors[0], the main screen's place is its own client
  // area.
  main.monitor = Form().ClientRect();
  screens_.push_back(std::move(main));
  if (allMonitors_) {
    ArrangeScreens(false);
    // Monitor changes are followed only when the saver covers every monitor.
    app_.OnMonitorsChanged = [this] { OnMonitorsChanged(); };
  }
  if (!h.Mute) {
    if (h.Shuffle) {
      // OnMelodyEnded picks and starts the first melody through NextMelody, but it does nothing
      // unless the player reports Successful.
      OnMelodyEnded();
    } else {
      PlayMelodyAt(package_.CurrentMelody);
    }
  }
  if (screenSaver_.HandlesInput()) {
    app_.SetInputFilter([this](const forms::InputEvent& input) { OnInput(input); });
  }
  // Until a picture decodes (and with none that does) the saver shows its
  // background, not a black screen.
  DrawBackgrounds();
  package_.CurrentPicture = -1;
  // Starting from -1, the sequential order gives (−1 + 1) % n = 0, the first picture.
  AdvancePicture();
  if (package_.PictureTable.empty()) {
    // -1 would be the desktop's copy: a saver without pictures stays on
    // its background, with its music.
  } else if (h.DesktopStart) {
    firstPicture_ = false;
    ShowPicture(-1);
  } else {
    ShowNextPictures();
    // The next tick then shows the picture after the one just shown. With DesktopStart, the chosen
    // picture waits for that tick instead.
    AdvancePicture();
  }
  if (h.PictureCount > 1) {
    // With DesktopStart, a 1 ms tick brings the first picture almost at once after the desktop
    // copy, and OnSlideTimer then restores Seconds * 1000.
    SlideTimer().SetInterval(h.DesktopStart ? 1 : h.Seconds * 1000);
    SlideTimer().SetEnabled(true);
  } else {
    SlideTimer().SetEnabled(false);
  }
}

void Slideshow::OnShown() {
  // Every monitor's window comes up with the main one.
  for (std::size_t k = 1; k < screens_.size(); ++k) screens_[k].form->Show();
  startPos_ = app_.CursorPos();
}

void Slideshow::OnSlideTimer() {
  // The timer is off while the pictures and their transition run inside this call, so ticks cannot
  // pile up.
  SlideTimer().SetEnabled(false);
  ShowNextPictures();
  // Input during the transition may have closed the saver, and then the timer must stay off.
  if (closed_) return;
  AdvancePicture();
  if (package_.Header.PictureCount > 1) {
    SlideTimer().SetInterval(package_.Header.Seconds * 1000);
    SlideTimer().SetEnabled(true);
  }
}

void Slideshow::AdvancePicture() {
  package_.CurrentPicture = NextPicture(package_.CurrentPicture, package_.Header.PictureCount,
                                        package_.Header.ImageOrder, pictureDeck_, raster::Rng());
}

void Slideshow::ArrangeScreens(bool onlyAdd) {
  std::vector<raster::Rect> monitors = app_.Monitors();
  if (monitors.empty()) return;
  // The main form stays, on the first monitor; the others keep their
  // window where one stands on them already.
  std::vector<bool> covered(monitors.size(), false);
  // A full rearrangement puts the main form on the first monitor. When only adding, the main form
  // keeps its place, and the monitor equal to that place counts as covered.
  if (!onlyAdd) {
    screens_[0].monitor = monitors[0];
    covered[0] = true;
  } else {
    for (std::size_t m = 0; m < monitors.size(); ++m) {
      covered[m] = monitors[m] == screens_[0].monitor;
    }
  }
  std::vector<Screen> kept;
  for (std::size_t k = 1; k < screens_.size(); ++k) {
    Screen& s = screens_[k];
    bool matched = false;
    for (std::size_t m = 0; m < monitors.size(); ++m) {
      // Each monitor is claimed by at most one window, so two windows on the same rectangle do not
      // both match it.
      if (!covered[m] && monitors[m] == s.monitor) {
        covered[m] = matched = true;
        break;
      }
    }
    // When only adding, windows that did not match are kept unchanged, because a running
    // transition still draws on them.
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
  // Windows not moved into kept go away with the resize, and their owned forms with them.
  screens_.resize(1);
  for (Screen& s : kept) screens_.push_back(std::move(s));
  const PackageHeader& h = package_.Header;
  for (std::size_t m = 0; m < monitors.size(); ++m) {
    if (covered[m]) continue;
    Screen s;
    if (!spare.empty()) {
      s = std::move(spare.back());
      spare.pop_back();
    } else {
      // A new window looks like the main form: the same caption, the background's first colour,
      // and the tool window style.
      s.owned = app_.CreateMonitorForm();
      s.form = s.owned.get();
      s.form->SetCaption(app_.Title());
      s.form->SetColor(h.GradientColor1);
      s.form->SetToolWindowStyle();
    }
    s.monitor = monitors[m];
    // shown of -1 makes a redisplay give this window shownPicture_.
    s.shown = -1;
    s.form->MakeFullScreenOn(s.monitor);
    screens_.push_back(std::move(s));
  }
  for (Screen& s : spare) s.form->Hide();
  spare.clear();
  // Only a full rearrangement refits the main form. Adding leaves it where a transition may be
  // drawing.
  if (!onlyAdd) screens_[0].form->MakeFullScreenOn(screens_[0].monitor);
  // Each window's background at its monitor's size.
  for (std::size_t k = 0; k < screens_.size(); ++k) {
    Screen& s = screens_[k];
    raster::Bitmap& background = k == 0 ? package_.Background : s.background;
    // A background is rebuilt only when its size differs. For example, a window moved between two
    // 1920x1080 monitors keeps its bitmap.
    if (background.Width() == s.monitor.Width() && background.Height() == s.monitor.Height()) continue;
    try {
      background = BuildBackground(package_, s.monitor.Width(), s.monitor.Height());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "slidesaver: the background cannot be drawn: %s\n", e.what());
      // If drawing the background fails, a plain fill of the first colour keeps the window from
      // having none.
      background =
          raster::Bitmap(s.monitor.Width(), s.monitor.Height(), raster::PixelFromColor(h.GradientColor1));
    }
  }
  // The span image is rebuilt only on a full rearrangement.
  if (!onlyAdd) SetUpSpan();
}

void Slideshow::SetUpSpan() {
  spanCanvas_.reset();
  spanImage_ = raster::Bitmap();
  spanBackground_ = raster::Bitmap();
  // With no span, nothing is copied before a present.
  engineHost_.beforePresent = nullptr;
  if (!Spanning()) return;
  spanArea_ = {};
  // For example, monitors (0,0,1920,1080) and (1920,0,3200,1024) give (0,0,3200,1080). The strip
  // below the second monitor is drawn into but never seen.
  for (const Screen& s : screens_) spanArea_ = raster::Union(spanArea_, s.monitor);
  try {
    spanBackground_ = BuildBackground(package_, spanArea_.Width(), spanArea_.Height());
  } catch (const std::exception&) {
    spanBackground_ = raster::Bitmap(spanArea_.Width(), spanArea_.Height(),
                                     raster::PixelFromColor(package_.Header.GradientColor1));
  }
  spanImage_ = spanBackground_;
  spanCanvas_ = std::make_unique<raster::Canvas>(spanImage_);
  engineHost_.beforePresent = [this] { DistributeSpan(); };
}

void Slideshow::DistributeSpan() {
  if (!spanCanvas_) return;
  // TakeDirty gives the changed rectangle in span-image coordinates and resets it, so each change
  // is copied only once.
  const raster::Rect dirty = spanCanvas_->TakeDirty();
  if (dirty.Empty()) return;
  // In the coordinates of all monitors, as theirs are.
  const raster::Rect changed{dirty.left + spanArea_.left, dirty.top + spanArea_.top,
                             dirty.right + spanArea_.left, dirty.bottom + spanArea_.top};
  for (Screen& s : screens_) {
    const raster::Rect part = raster::Intersect(changed, s.monitor);
    if (part.Empty()) continue;
    // For example, with spanArea_.left = -1280, a dirty (0,0,100,100) becomes (-1280,0,-1180,100).
    // On a monitor starting at -1280 that is window rectangle (0,0,100,100), taken from
    // (0,0,100,100) of the span image.
    const raster::Rect to{part.left - s.monitor.left, part.top - s.monitor.top, part.right - s.monitor.left,
                          part.bottom - s.monitor.top};
    const raster::Rect from{part.left - spanArea_.left, part.top - spanArea_.top, part.right - spanArea_.left,
                            part.bottom - spanArea_.top};
    s.form->ImageCanvas().CopyRect(to, spanImage_, from);
  }
}

void Slideshow::DrawBackgrounds() {
  if (Spanning()) {
    // In Span mode the background is drawn once, onto the shared image, and then spread to the
    // windows.
    spanCanvas_->Draw(0, 0, spanBackground_);
    DistributeSpan();
    return;
  }
  for (std::size_t k = 0; k < screens_.size(); ++k) {
    screens_[k].form->ImageCanvas().Draw(0, 0, k == 0 ? package_.Background : screens_[k].background);
  }
}

std::vector<Slideshow::Target> Slideshow::Targets() {
  std::vector<Target> targets;
  if (Spanning()) {
    targets.push_back({spanCanvas_.get(), spanArea_, &spanBackground_, spanArea_.Width()});
    return targets;
  }
  if (screens_.size() <= 1) {
    // The one window: its client area, and the step count from its outer
    // width, which full screen is the screen's.
    const raster::Rect client = Form().ClientRect();
    targets.push_back({&Form().ImageCanvas(), client, &package_.Background, Form().Width()});
    return targets;
  }
  for (std::size_t k = 0; k < screens_.size(); ++k) {
    Screen& s = screens_[k];
    targets.push_back({&s.form->ImageCanvas(), s.monitor, k == 0 ? &package_.Background : &s.background,
                       s.monitor.Width()});
  }
  return targets;
}

void Slideshow::ShowNextPictures() {
  // In the Same and Span modes, and with a single window, one index serves every target.
  if (monitors_ != MonitorsMode::Each || screens_.size() <= 1) {
    ShowPicture(package_.CurrentPicture);
    return;
  }
  std::vector<int> indexes;
  for (std::size_t k = 0; k < screens_.size(); ++k) {
    // Screen k shows the k-th picture after the current one. For example, sequential order with
    // current 3, three screens and 10 pictures shows 3, 4 and 5, leaving CurrentPicture at 5 for
    // OnSlideTimer to advance to 6.
    if (k > 0) AdvancePicture();
    indexes.push_back(package_.CurrentPicture);
  }
  ShowPictures(indexes);
}

void Slideshow::ShowPicture(int index) {
  // Span has one target; otherwise there is one index per window, and at least one.
  ShowPictures(std::vector<int>(Spanning() ? 1 : std::max<std::size_t>(1, screens_.size()), index));
}

void Slideshow::ShowPictures(const std::vector<int>& indexes) {
  const std::vector<Target> targets = Targets();
  // A list that does not match the targets one for one is dropped, and nothing changes.
  if (indexes.size() != targets.size()) return;
  std::vector<raster::Bitmap> frames;
  for (const Target& t : targets)
    frames.push_back(BackgroundFrame(t.area.Width(), t.area.Height(), *t.background));
  // -1 in the first slot means the desktop copy for every target. A grab that throws leaves the
  // rest unshown.
  if (indexes[0] == -1) {
    try {
      for (std::size_t i = 0; i < targets.size(); ++i) {
        raster::Canvas frameCanvas(frames[i]);
        app_.GrabDesktop(frameCanvas, {targets[i].area.left, targets[i].area.top});
        targets[i].image->Draw(0, 0, frames[i]);
      }
      DistributeSpan();
    } catch (...) {
    }
    return;
  }
  const PackageHeader& h = package_.Header;
  const FitMode fit = FitModeOf(h.Stretch, h.Resize);
  // Each picture is decoded once, for the largest frame it goes on.
  int hintWidth = 0, hintHeight = 0;
  for (const Target& t : targets) {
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
    const int index = indexes[i];
    // Nothing from the package reaches the tables' indexes unchecked.
    if (index < 0 || static_cast<std::size_t>(index) >= package_.PictureTable.size()) continue;
    auto found =
        std::find_if(decoded.begin(), decoded.end(), [index](const Decoded& d) { return d.index == index; });
    if (found == decoded.end()) {
      try {
        const MemberEntry& entry = package_.PictureTable[static_cast<std::size_t>(index)];
        Decoded d{index, {}, {}};
        std::optional<raster::Bitmap> early;
        // The exchange empties earlyPicture_, so only the first decode may take the early picture,
        // whatever its index.
        if (EarlyPicture* e = std::exchange(earlyPicture_, nullptr)) {
          early = e->Take(package_.ExePath, entry, hint, &d.natural);
        }
        // When Take yields nothing, the picture is decoded from the package as usual.
        d.picture = early ? std::move(*early) : LoadMemberPicture(package_, entry, hint, &d.natural);
        decoded.push_back(std::move(d));
        // decoded only grows, so a later target with the same index reuses this decode.
        found = decoded.end() - 1;
      } catch (const std::exception& e) {
        // The slideshow goes on with the next picture; the reason is for
        // whoever looks at the terminal or the log, once for each picture.
        if (reportedSkips_.insert(index).second) {
          const std::string line = "Picture " + std::to_string(index) + " skipped: " + e.what();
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
  // When nothing could be drawn, every screen keeps what it showed and shownPicture_ stays the
  // same.
  if (drawn.empty()) return;
  // This is the first drawn target's index, which is the main form's picture whenever that form
  // drew.
  shownPicture_ = indexes[drawn[0]];
  for (std::size_t i : drawn) {
    // In Span mode the per-screen values stay as they were, and PictureUnderPointer uses
    // shownPicture_ there anyway.
    if (!Spanning() && i < screens_.size()) screens_[i].shown = indexes[i];
  }
  if (firstPicture_) {
    for (std::size_t i : drawn) targets[i].image->Draw(0, 0, frames[i]);
    DistributeSpan();
  } else {
    const int effect = RandomEffect(package_.Texts.EffectSet, raster::Rng());
    if (drawn.size() == 1) {
      const Target& t = targets[drawn[0]];
      // The step count comes from the target's width and EffectSpeed, and the transition runs to
      // its end or abort before this call returns.
      PlayTransition(transitions_, *t.image, frames[drawn[0]], effect, Pacing::Clock(),
                     TransitionSteps(t.width, h.EffectSpeed));
      DistributeSpan();
      // An abort here comes from Finish during the transition. Asking again now that it has
      // stopped brings the close permission.
      if (transitions_.Aborted()) Finish(true);
    } else {
      std::vector<TransitionGroup::Job> jobs;
      for (std::size_t i : drawn) {
        jobs.push_back({targets[i].image, &frames[i], TransitionSteps(targets[i].width, h.EffectSpeed)});
      }
      group_.Play(jobs, effect, Pacing::Clock());
      if (group_.Aborted()) {
        // Every monitor shows its whole picture before anything is asked.
        for (Screen& s : screens_) s.form->RepaintImage();
        Finish(true);
      }
    }
  }
  firstPicture_ = false;
  // Monitor changes that came in during the transition are handled now.
  if (monitorsPending_ && !closed_) OnMonitorsChanged();
}

const Slideshow::Screen* Slideshow::ScreenUnderPointer() const {
  if (screens_.size() <= 1 || Spanning()) return nullptr;
  const raster::Point at = app_.CursorPos();
  for (const Screen& s : screens_) {
    const raster::Rect& m = s.monitor;
    // A monitor's right and bottom edges are exclusive, so a point on a shared edge belongs to one
    // monitor only.
    if (at.x >= m.left && at.x < m.right && at.y >= m.top && at.y < m.bottom) return &s;
  }
  return nullptr;
}

int Slideshow::PictureUnderPointer() const {
  const Screen* s = ScreenUnderPointer();
  // With one window, in Span mode, or with the pointer off every monitor, the last picture shown
  // is used.
  return s ? s->shown : shownPicture_;
}

void Slideshow::OnMonitorsChanged() {
  if (closed_ || screens_.empty()) return;
  if (TransitionBusy()) {
    // Transitions draw on the windows there are; new monitors are covered
    // at once, the rest waits for the transition's end.
    monitorsPending_ = true;
    const std::size_t before = screens_.size();
    ArrangeScreens(true);
    for (std::size_t k = before; k < screens_.size(); ++k) {
      // New windows show their background at once. Their pictures follow at the full rearrangement
      // after the transition.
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
  if (!package_.PictureTable.empty() && shownPicture_ >= 0) {
    std::vector<int> indexes;
    if (Spanning()) {
      indexes.push_back(shownPicture_);
    } else {
      // A window that has not shown a picture yet (shown -1) gets the last picture shown.
      for (Screen& s : screens_) indexes.push_back(s.shown >= 0 ? s.shown : shownPicture_);
    }
    // firstPicture_ is forced true so the pictures are drawn without a transition. It must be
    // restored afterwards, because ShowPictures clears it.
    const bool first = std::exchange(firstPicture_, true);
    ShowPictures(indexes);
    firstPicture_ = first;
  }
}

void Slideshow::PlayMelodyAt(int index) { PlayMelody(player_, package_, index); }

void Slideshow::OnMelodyEnded() {
  // Only a successful end moves the music on.
  if (player_.GetNotifyValue() != media::NotifyValue::Successful) return;
  try {
    player_.SetNotify(false);
    player_.Close();
    const int n = static_cast<int>(package_.MusicTable.size());
    if (package_.CurrentMelody >= 0 && package_.CurrentMelody < n) {
      const std::string file = MelodyFile(package_, package_.CurrentMelody);
      // The melody's file is removed after the player has closed it.
      if (!file.empty()) shell::RemoveFile(file);
    }
    const PackageHeader& h = package_.Header;
    package_.CurrentMelody = NextMelody(package_.CurrentMelody, n, h.Shuffle, h.Loop, music_, raster::Rng());
    // NextMelody may return an index outside the table, and then no melody plays.
    if (package_.CurrentMelody >= 0 && package_.CurrentMelody < n) PlayMelodyAt(package_.CurrentMelody);
  } catch (...) {
  }
}

void Slideshow::OnInput(const forms::InputEvent& input) {
  // Input is ignored while suspended, that is, during the permission dialog and the error box.
  if (suspended_) return;
  bool end = InputEndsSaver(input, startPos_);
  if (end && PressesKey(input, forms::Key::F1)) {
    // F1 still ends the saver, but OnClosed then opens the F1 address instead of the exit address.
    if (!package_.Texts.F1Address.empty()) package_.Texts.ExitAddress = package_.Texts.F1Address;
  }
  if (end && PressesKey(input, forms::Key::F2)) {
    // F2 never ends the saver. An export error is shown, and the slideshow goes on.
    end = false;
    try {
      MakeShownPictureWallpaper();
    } catch (const std::exception& e) {
      ReportError(e);
    }
  }
  Finish(end);
}

void Slideshow::Finish(bool close) {
  if (closed_) return;
  // During a transition no permission is asked. The abort below makes the transition return, and
  // ShowPictures then calls Finish(true) again.
  if (close && !TransitionBusy()) {
    Suspend();
    // Suspend stops the timer and the input filter while the permission dialog is up.
    const bool allowed = screenSaver_.ClosePermission();
    Resume();
    if (!allowed) close = false;
  }
  if (!close) return;
  try {
    player_.SetNotify(false);
    player_.Close();
    if (TransitionBusy()) {
      // Only the transition stops here. The close follows once ShowPictures calls Finish again.
      AbortTransition();
    } else {
      Form().Close();
    }
  } catch (...) {
  }
}

void Slideshow::Suspend() {
  suspended_ = true;
  SlideTimer().SetEnabled(false);
}

void Slideshow::Resume() {
  SlideTimer().SetEnabled(true);
  suspended_ = false;
}

void Slideshow::MakeShownPictureWallpaper() {
  const std::vector<MemberEntry>& pictures = package_.PictureTable;
  const int shown = PictureUnderPointer();
  // There is no picture to export before one has been shown.
  if (shown < 0 || static_cast<std::size_t>(shown) >= pictures.size()) return;
  // The text stays until the next picture covers it, on the monitor the
  // picture was taken from.
  const Screen* screen = ScreenUnderPointer();
  forms::Form* form = screen ? screen->form : &Form();
  form->ImageTextOut(kWallpaperTextX, kWallpaperTextY, kWallpaperText);
  form->RepaintImage();
  const std::string path = ExportWallpaperBitmap(package_, pictures[static_cast<std::size_t>(shown)]);
  // The header's Stretch flag decides between the stretched and the centred style.
  WriteWallpaperSettings(settings_, path, package_.Header.Stretch ? kWallpaperStretched : kWallpaperCentred,
                         applyWallpaper_);
}

void Slideshow::ReportError(const std::exception& e) {
  std::fprintf(stderr, "slidesaver: %s\n", e.what());
  // The system's own box loop would never pass its input to our filter.
  const bool wasSuspended = suspended_;
  // The previous value is restored instead of cleared, because the box may come up while the saver
  // is already suspended.
  suspended_ = true;
  app_.MessageBox(e.what(), app_.Title(), forms::MessageBoxIcon::Error);
  suspended_ = wasSuspended;
}

void Slideshow::OnEndSession() {
  if (closed_) return;
  // Notifications are off, so closing the player cannot start the next melody.
  player_.SetNotify(false);
  player_.Close();
  // Aborting makes a running transition return. Closing the form then raises OnClose.
  if (TransitionBusy()) AbortTransition();
  Form().Close();
}

void Slideshow::OnClosed() {
  if (closed_) return;
  // closed_ is set first, so a Finish or a monitor change that arrives while closing returns at
  // once.
  closed_ = true;
  AbortTransition();
  SlideTimer().SetEnabled(false);
  // Monitor changes after the close are not followed.
  app_.OnMonitorsChanged = nullptr;
  for (std::size_t k = 1; k < screens_.size(); ++k) screens_[k].form->Hide();
  HideForm();
  const int melody = package_.CurrentMelody;
  if (melody >= 0 && static_cast<std::size_t>(melody) < package_.MusicTable.size()) {
    try {
      player_.SetNotify(false);
      player_.Close();  // the file cannot go while it plays
      if (const std::string file = MelodyFile(package_, melody); !file.empty()) shell::RemoveFile(file);
    } catch (...) {
    }
  }
  if (!package_.Texts.ExitAddress.empty() && openAddress_) {
    // This may be the F1 address set in OnInput. It is converted from the ANSI code page because
    // the opener takes UTF-8.
    openAddress_(shell::AnsiToUtf8(package_.Texts.ExitAddress));
  }
  package_.Background = raster::Bitmap();
  package_.PictureTable.clear();
  package_.PictureTable.shrink_to_fit();
}

}  // namespace slidesaver
