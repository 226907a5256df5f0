// The saver window: the whole visible program. Full screen it runs the
// slideshow (pictures over the background, transitions, music, input that
// ends it); in a host's preview pane it shows the preview picture; as a
// dialog it holds the configuration panel. It is stepped from outside, by
// the platform's timers, input messages and media reports, so a test can
// drive it with the null backends and a fake clock.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "package/readdata.h"
#include "panel/cfgpanel.h"
#include "panel/saverabout.h"
#include "platform/forms/forms.h"
#include "platform/host/host.h"
#include "platform/media/player.h"
#include "platform/registry/registry.h"
#include "raster/raster.h"
#include "settings/store.h"
#include "slideshow/earlypicture.h"
#include "slideshow/playlist.h"
#include "slideshow/sequence.h"
#include "transitions/together.h"
#include "transitions/trans.h"

namespace slidesaver {

// What the window borrows from the platform; everything outlives it.
struct SaverServices {
  forms::Application& App;
  media::MediaPlayer& MPlay;
  host::ScreenSaver& ScreenSaver;
  // The user's registry for the settings; nullptr: package defaults only.
  registry::Registry* Settings = nullptr;
  // The shell's default action for an address (UTF-8); it refuses what is
  // not a web or mail address.
  std::function<bool(const std::string&)> OpenAddress;
  // The file the package is read from: our own, or the one "--package" named.
  std::string PackagePath;
  // Puts an exported wallpaper on the running desktop; empty: nobody is told.
  std::function<void(const std::string& path, bool stretched)> ApplyWallpaper;
  // The first picture, decoding since before the toolkit started; nullptr:
  // FormCreate chooses and LoadImage decodes it as any other.
  EarlyPicture* Early = nullptr;
  // The saver covers every monitor with a window of its own (full screen);
  // false: it draws into the one window it was given.
  bool AllMonitors = false;
};

class SaverWindow {
 public:
  explicit SaverWindow(const SaverServices& services);
  ~SaverWindow();
  SaverWindow(const SaverWindow&) = delete;
  SaverWindow& operator=(const SaverWindow&) = delete;

  // The host's mode events, raised before FormCreate.
  void ScreenSaverMainSaverActive();
  void ScreenSaverPreviewActive();
  void ScreenSaverConfigBoxActive();

  // Form and component handlers.
  void FormCreate();
  void FormShow();
  void FormHide();
  void FormClose();
  void TimerTimer();
  void MPlayNotify();

  // Reads the package and shows its settings: the title, the timer, the
  // panel and, for the saver, the window's colour. A package that cannot
  // be read shows the error box and ends the program; false then.
  bool ReadData(bool ConfigMode);
  void LoadPreviewImage();

  // Picks the picture the next LoadImage shows.
  void ChooseNextCounter();
  // Composes picture Index over the background and brings it on screen, with
  // a transition unless FirstPicture; -1 shows a copy of the desktop. With
  // several monitors every one shows it, or (Span) the one picture across
  // them. Never throws: a picture that fails leaves the screen as it was.
  void LoadImage(int Index);
  // The same with a picture for each monitor, in the order of Screens().
  void LoadImages(const std::vector<int>& indexes);
  // A timer tick's pictures: CurrentPicture on every monitor, or in the Each
  // mode CurrentPicture and the ones the order gives after it.
  void ShowNextPictures();
  // Copies the desktop at origin (coordinates of all monitors) onto canvas.
  void GrabDesktop(raster::Canvas& canvas, raster::Point origin);

  // The monitors changed: windows for new ones, none for those gone, the
  // others refitted; each shows its picture again. While a transition runs
  // only new monitors are covered, the rest follows when it has ended.
  void MonitorsChanged();
  // Where each window of the saver lies (device pixels, coordinates of all
  // monitors), the main form's first; one entry outside saver mode.
  std::vector<raster::Rect> Screens() const;
  // The picture on the monitor under the pointer (F2 makes it the
  // wallpaper).
  int PictureUnderPointer() const;

  void LoadMelody(int Index);

  // The application-wide input filter of saver mode.
  void DeactivateScrSaver(const forms::InputEvent& input);
  // Asks for the saver to end: after the close permission, or, during a
  // transition, by stopping the music and the transition first.
  void FinishScreenSaver(bool DoClose);
  void Suspend();
  void Resume();
  // F2: makes the picture on screen the desktop wallpaper. Throws what the
  // export meets; the input filter reports it and the saver goes on.
  void SetCurrentImageAsWallpaper();

  // The system asks the program to end (SIGTERM, SIGINT): it ends as input
  // would, without asking for permission, which the caller already has.
  void EndSession();

  // The configuration panel: built and filled by ReadData in
  // configuration mode, started by FormCreate, read back at close.
  void FillPanel(const PackageHeader& header, const TSCVarSizeInfo& texts);
  void StartPanel();
  void btnAboutClick();

  // Process-wide state of the slideshow. It lives here, in the one window
  // the program has, because every handler above reads it and the
  // configuration panel will too.
  bool MainSaverActive = false;
  bool PreviewMode = false;
  bool Suspended = false;
  raster::Point StartPos;
  bool FirstPicture = false;
  int ShownPicture = 0;
  // What several monitors show (the stored "Monitors").
  MonitorsMode Monitors = MonitorsMode::Same;
  std::vector<int> PictureDeck;
  MusicOrder Music;       // MusicDeck and MusicExhausted
  LoadedPackage Package;  // the loaded header, texts, tables, Background
  // The panel exists in configuration mode only.
  std::unique_ptr<TCfgPanel> CfgBox;
  // The about box, made by the program's start beside the window.
  TAboutWindow* AboutWindow = nullptr;

  forms::Timer& Timer() { return *timer_; }
  // The transitions of the window's image and of the panel's preview.
  TransitionRun& Transitions() { return transitions_; }
  forms::Timer& tmrPreviewTrans() { return *previewTimer_; }
  // The slideshow's transitions on several monitors at once.
  TransitionGroup& GroupTransitions() { return group_; }
  bool Closed() const { return closed_; }

 private:
  class EngineHost;
  // One monitor's window and what it shows.
  struct Screen {
    forms::Form* form = nullptr;
    std::unique_ptr<forms::Form> owned;  // every monitor's but the main form's
    raster::Rect monitor;                   // among all monitors
    raster::Bitmap background;              // at its size; the main form's is Package.Background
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

  // The monitor the pointer is on; nullptr with one window or one picture
  // across all.
  const Screen* ScreenUnderPointer() const;
  bool Spanning() const { return Monitors == MonitorsMode::Span && screens_.size() > 1; }
  std::vector<Target> Targets();
  // Windows for the monitors app_ reports; with covering, new ones only.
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

  forms::Form& Form() { return app_.MainForm(); }
  void ShowPackageSettings(const PackageHeader& header, const TSCVarSizeInfo& texts, bool ConfigMode);
  // The application's report of an error that reached the message loop:
  // a line on stderr and a message box, with the input filter deaf to the
  // box's own input.
  void ReportError(const std::exception& e);

  forms::Application& app_;
  media::MediaPlayer& player_;
  host::ScreenSaver& screenSaver_;
  registry::Registry* settings_;
  std::function<bool(const std::string&)> openAddress_;
  std::string packagePath_;
  std::function<void(const std::string&, bool)> applyWallpaper_;
  EarlyPicture* earlyPicture_;  // until the first LoadImage
  std::unique_ptr<forms::Timer> timer_;
  std::unique_ptr<forms::Timer> previewTimer_;
  std::unique_ptr<EngineHost> engineHost_;
  TransitionRun transitions_;
  TransitionGroup group_;
  bool allMonitors_ = false;
  std::vector<Screen> screens_;
  // Span: the image across all monitors, its place and background.
  raster::Rect spanArea_;
  raster::Bitmap spanImage_;
  std::unique_ptr<raster::Canvas> spanCanvas_;
  raster::Bitmap spanBackground_;
  // Monitors changed during a transition; handled once it has ended.
  bool monitorsPending_ = false;
  bool closed_ = false;
  // Pictures whose skip has been reported: a damaged picture comes round
  // again every cycle, its reason once is enough.
  std::set<int> reportedSkips_;
};

}  // namespace slidesaver
