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
#include "platform/gdi/gdi.h"
#include "platform/host/host.h"
#include "platform/media/player.h"
#include "platform/registry/registry.h"
#include "settings/store.h"
#include "slideshow/earlypicture.h"
#include "slideshow/playlist.h"
#include "slideshow/sequence.h"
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
  // a transition unless FirstPicture; -1 shows a copy of the desktop. Never
  // throws: a picture that fails leaves the screen as it was.
  void LoadImage(int Index);
  void GrabDesktop(gdi::Canvas& canvas);

  void LoadMelody(int Index);

  // The application-wide input filter of saver mode.
  void DeactivateScrSaver(const forms::Message& message);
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
  gdi::Point StartPos;
  bool FirstPicture = false;
  int ShownPicture = 0;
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
  bool Closed() const { return closed_; }

 private:
  class EngineHost;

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
  bool closed_ = false;
  // Pictures whose skip has been reported: a damaged picture comes round
  // again every cycle, its reason once is enough.
  std::set<int> reportedSkips_;
};

}  // namespace slidesaver
