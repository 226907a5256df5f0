// The full-screen slideshow: pictures over the background with transitions
// between them, music, and the input that ends it. It covers every monitor
// with a window of its own (or the one window a host gave it). It is
// stepped from outside, by the platform's timers, input and media reports,
// so a test can drive it with the null backends and a fake clock.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/host/host.h"
#include "platform/media/player.h"
#include "raster/raster.h"
#include "slideshow/earlypicture.h"
#include "slideshow/modewindow.h"
#include "slideshow/playlist.h"
#include "slideshow/sequence.h"
#include "transitions/together.h"
#include "transitions/trans.h"

namespace slidesaver {

// What the slideshow borrows from the platform; everything outlives it.
struct SlideshowServices {
  forms::Application& app;
  media::MediaPlayer& player;
  host::ScreenSaver& screenSaver;
  // The user's registry for the settings; nullptr: package defaults only.
  registry::Registry* settings = nullptr;
  // The shell's default action for an address (UTF-8); it refuses what is
  // not a web or mail address.
  std::function<bool(const std::string&)> openAddress;
  // The file the package is read from: our own, or the one "--package" named.
  std::string packagePath;
  // Puts an exported wallpaper on the running desktop; empty: nobody is told.
  std::function<void(const std::string& path, bool stretched)> applyWallpaper;
  // The first picture, decoding since before the toolkit started; nullptr:
  // Start chooses it and ShowPicture decodes it as any other.
  EarlyPicture* early = nullptr;
  // The saver covers every monitor with a window of its own; false: it
  // draws into the one window it was given.
  bool allMonitors = false;
};

class Slideshow final : public ModeWindow {
 public:
  explicit Slideshow(const SlideshowServices& services);
  ~Slideshow() override;

  // Reads the package, covers the monitors, starts the music and shows the
  // first picture (or the desktop's copy). A package that cannot be read
  // has shown the error box and ended the program.
  void Start();

  // The form came on screen: every monitor's window with it, and the
  // pointer's place from which a move counts.
  void OnShown();

  // The picture shown last (on the main monitor), -1 for the desktop.
  int ShownPicture() const { return shownPicture_; }
  // Whether the next picture comes without a transition.
  bool FirstPicture() const { return firstPicture_; }
  // While the close permission (or an error box) is asked, input is not
  // heard.
  bool Suspended() const { return suspended_; }
  forms::Timer& SlideTimer() { return *slideTimer_; }
  // The transitions of the main form's image.
  TransitionRun& Transitions() { return transitions_; }

 private:
  // One monitor's window and what it shows.
  struct Screen {
    forms::Form* form = nullptr;
    std::unique_ptr<forms::Form> owned;  // every monitor's but the main form's
    raster::Rect monitor;                // among all monitors
    raster::Bitmap background;           // at its size; the main form's is the package's
    int shown = -1;                      // the picture on it
  };
  // Where a frame is composed and drawn: a monitor's image, or with Span
  // the image across all of them.
  struct Target {
    raster::Canvas* image;
    raster::Rect area;  // among all monitors
    const raster::Bitmap* background;
    int width;  // what the step count is reckoned from
  };

  void ShowSettings(const PackageHeader& header, const PackageTexts& texts) override;

  // The timer: the next pictures come, then the one after is chosen.
  void OnSlideTimer();
  // The melody ended: its file goes and the next one plays.
  void OnMelodyEnded();
  // The application-wide input filter.
  void OnInput(const forms::InputEvent& input);
  void OnClosed();
  // The system asks the program to end (SIGTERM, SIGINT): it ends as input
  // would, without asking for permission, which the caller already has.
  void OnEndSession();
  // The monitors changed: windows for new ones, none for those gone, the
  // others refitted; each shows its picture again. While a transition runs
  // only new monitors are covered, the rest follows when it has ended.
  void OnMonitorsChanged();

  // Chooses the picture the next ShowPicture shows.
  void AdvancePicture();
  // Composes picture index over the background and brings it on screen,
  // with a transition unless firstPicture_; -1 shows a copy of the desktop.
  // With several monitors every one shows it, or (Span) the one picture
  // across them. Never throws: a picture that fails leaves the screen as
  // it was.
  void ShowPicture(int index);
  // The same with a picture for each monitor, in the order of screens_.
  void ShowPictures(const std::vector<int>& indexes);
  // A timer tick's pictures: the current picture on every monitor, or in
  // the Each mode the current one and the ones the order gives after it.
  void ShowNextPictures();
  void PlayMelodyAt(int index);

  // Asks for the saver to end: after the close permission, or, during a
  // transition, by stopping the music and the transition first.
  void Finish(bool close);
  void Suspend();
  void Resume();
  // F2: makes the picture on screen the desktop wallpaper. Throws what the
  // export meets; the input filter reports it and the saver goes on.
  void MakeShownPictureWallpaper();
  // An error that reached the message loop: a line on stderr and a message
  // box, with the input filter deaf to the box's own input.
  void ReportError(const std::exception& e);

  // The monitor the pointer is on; nullptr with one window or one picture
  // across all.
  const Screen* ScreenUnderPointer() const;
  // The picture on the monitor under the pointer.
  int PictureUnderPointer() const;
  bool Spanning() const { return monitors_ == MonitorsMode::Span && screens_.size() > 1; }
  std::vector<Target> Targets();
  // Windows for the monitors app_ reports; with onlyAdd, new ones only.
  void ArrangeScreens(bool onlyAdd);
  void SetUpSpan();
  // What changed on the image across the monitors goes to their windows.
  void DistributeSpan();
  void DrawBackgrounds();
  bool TransitionBusy() const { return transitions_.Busy() || group_.Busy(); }
  void AbortTransition() {
    transitions_.Abort();
    group_.Abort();
  }

  media::MediaPlayer& player_;
  host::ScreenSaver& screenSaver_;
  std::function<bool(const std::string&)> openAddress_;
  std::function<void(const std::string&, bool)> applyWallpaper_;
  EarlyPicture* earlyPicture_;  // until the first picture is shown
  bool allMonitors_ = false;
  std::unique_ptr<forms::Timer> slideTimer_;
  FormTransitionHost engineHost_;
  TransitionRun transitions_;
  // The transitions on several monitors at once.
  TransitionGroup group_;
  bool suspended_ = false;
  raster::Point startPos_;
  bool firstPicture_ = false;
  int shownPicture_ = 0;
  std::vector<int> pictureDeck_;
  MusicOrder music_;
  std::vector<Screen> screens_;
  // Span: the image across all monitors, its place and background.
  raster::Rect spanArea_;
  raster::Bitmap spanImage_;
  std::unique_ptr<raster::Canvas> spanCanvas_;
  raster::Bitmap spanBackground_;
  // Monitors changed during a transition; handled once it has ended.
  bool monitorsPending_ = false;
  // Pictures whose skip has been reported: a damaged picture comes round
  // again every cycle, its reason once is enough.
  std::set<int> reportedSkips_;
};

}  // namespace slidesaver
