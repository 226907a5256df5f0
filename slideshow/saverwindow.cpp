#include "slideshow/saverwindow.h"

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
  void ProcessMessages() override { app_.ProcessMessages(); }
  void MessageBox(const std::string& text, const std::string& caption) override {
    app_.MessageBox(text, caption, forms::MessageBoxIcon::None);
  }
  Clock::time_point Now() override { return app_.Now(); }
  void WaitUntil(Clock::time_point when) override { app_.WaitUntil(when); }
  void PrepareFrame() override { app_.PrepareFrame(); }
  Clock::duration RefreshPeriod() override {
    const double hertz = app_.MainForm().RefreshRate();
    if (hertz <= 0) return TransitionHost::RefreshPeriod();
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / hertz));
  }

 private:
  forms::Application& app_;
};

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
      transitions_(*engineHost_) {
  Form().SetCaption("屏幕保护");
  Form().SetColor(gdi::RGB(0, 0, 0));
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
  app_.SetMessageFilter(nullptr);
}

void SaverWindow::ScreenSaverMainSaverActive() { MainSaverActive = true; }

void SaverWindow::ScreenSaverPreviewActive() {
  PreviewMode = true;
  ScreenSaverMainSaverActive();
}

void SaverWindow::ScreenSaverConfigBoxActive() { ReadData(true); }

bool SaverWindow::ReadData(bool ConfigMode) {
  const gdi::Rect client = Form().ClientRect();
  const auto fold = [this](PackageHeader& header, TSCVarSizeInfo& texts) {
    ReadStoredSettings(settings_, header, texts);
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
  Timer().SetInterval(header.Seconds * 1000);
  FillPanel(header, texts);
  const std::string title = shell::AnsiToUtf8(texts.Title);
  app_.SetTitle(title);
  Form().SetCaption(title);
  if (CfgBox) CfgBox->SetWebAddress(shell::AnsiToUtf8(texts.WebAddress));
  // The saver's window shows the background's first colour behind it.
  if (!ConfigMode) Form().SetColor(header.GradientColor1);
}

void SaverWindow::LoadPreviewImage() {
  if (std::optional<gdi::Bitmap> preview = slidesaver::LoadPreviewImage(packagePath_)) {
    Form().SetStretchedPicture(*preview);
  }
}

void SaverWindow::FormCreate() {
  Form().SetToolWindowStyle();
  if (!MainSaverActive) {
    StartPanel();
    return;
  }
  FirstPicture = true;
  if (PreviewMode) {
    Form().SetColor(gdi::RGB(0, 0, 0));
    LoadPreviewImage();
    return;
  }
  if (earlyPicture_) {
    gdi::Rng().Seed(earlyPicture_->Seed());  // so that the same first picture comes out
  } else {
    gdi::Randomize();
  }
  Package.Background = gdi::Bitmap();
  if (!ReadData(false)) return;
  const PackageHeader& h = Package.Header;
  if (!h.Mute) {
    if (h.Shuffle) {
      MPlayNotify();
    } else {
      LoadMelody(Package.CurrentMelody);
    }
  }
  if (screenSaver_.HandlesInput()) {
    app_.SetMessageFilter([this](const forms::Message& m) { DeactivateScrSaver(m); });
  }
  // Until a picture decodes (and with none that does) the saver shows its
  // background, not a black screen.
  Form().ImageCanvas().Draw(0, 0, Package.Background);
  Package.CurrentPicture = -1;
  ChooseNextCounter();
  if (Package.PictureTable.empty()) {
    // -1 would be the desktop's copy: a saver without pictures stays on
    // its background, with its music.
  } else if (h.DesktopStart) {
    FirstPicture = false;
    LoadImage(-1);
  } else {
    LoadImage(Package.CurrentPicture);
    ChooseNextCounter();
  }
  if (h.PictureCount > 1) {
    Timer().SetInterval(h.DesktopStart ? 1 : h.Seconds * 1000);
    Timer().SetEnabled(true);
  } else {
    Timer().SetEnabled(false);
  }
}

void SaverWindow::FormShow() { StartPos = app_.CursorPos(); }

void SaverWindow::FormHide() { app_.SetMessageFilter(nullptr); }

void SaverWindow::TimerTimer() {
  Timer().SetEnabled(false);
  LoadImage(Package.CurrentPicture);
  if (closed_) return;
  ChooseNextCounter();
  if (Package.Header.PictureCount > 1 && !PreviewMode) {
    Timer().SetInterval(Package.Header.Seconds * 1000);
    Timer().SetEnabled(true);
  }
}

void SaverWindow::ChooseNextCounter() {
  Package.CurrentPicture = NextPicture(Package.CurrentPicture, Package.Header.PictureCount,
                                       Package.Header.ImageOrder, PictureDeck, gdi::Rng());
}

void SaverWindow::GrabDesktop(gdi::Canvas& canvas) { app_.GrabDesktop(canvas); }

void SaverWindow::LoadImage(int Index) {
  const gdi::Rect client = Form().ClientRect();
  gdi::Bitmap frame = BackgroundFrame(client.Width(), client.Height(), Package.Background);
  gdi::Canvas frameCanvas(frame);
  gdi::Canvas& image = Form().ImageCanvas();
  try {
    if (Index == -1) {
      GrabDesktop(frameCanvas);
      image.Draw(0, 0, frame);
      return;
    }
    // Nothing from the package reaches the tables' indexes unchecked.
    if (Index < 0 || static_cast<std::size_t>(Index) >= Package.PictureTable.size()) return;
    const PackageHeader& h = Package.Header;
    const FitMode fit = FitModeOf(h.Stretch, h.Resize);
    // A picture shown smaller than its size may be decoded smaller.
    const pictures::SizeHint hint = DecodeHint(fit, frame.Width(), frame.Height());
    const MemberEntry& entry = Package.PictureTable[static_cast<std::size_t>(Index)];
    pictures::PictureSize natural;
    std::optional<gdi::Bitmap> early;
    if (EarlyPicture* e = std::exchange(earlyPicture_, nullptr)) {
      early = e->Take(Package.ExePath, entry, hint, &natural);
    }
    const gdi::Bitmap picture =
        early ? std::move(*early) : LoadMemberPicture(Package, entry, "SSIMG", hint, &natural);
    DrawFittedPicture(frameCanvas, fit, picture, natural);
    ShownPicture = Index;
    if (FirstPicture) {
      image.Draw(0, 0, frame);
    } else {
      const int effect = RandomEffect(Package.Texts.EffectSet, gdi::Rng());
      PlayTransition(transitions_, image, frame, effect, Pacing::Clock(),
                     TransitionSteps(Form().Width(), h.EffectSpeed));
      if (transitions_.Aborted()) FinishScreenSaver(true);
    }
    FirstPicture = false;
  } catch (const std::exception& e) {
    // The slideshow goes on with the next picture; the reason is for whoever
    // looks at the terminal or the log, once for each picture.
    if (reportedSkips_.insert(Index).second) {
      const std::string line = "Picture " + std::to_string(Index) + " skipped: " + e.what();
      std::fprintf(stderr, "slidesaver: %s\n", line.c_str());
      LogStep(line);
    }
  } catch (...) {
  }
}

void SaverWindow::LoadMelody(int Index) { PlayMelody(player_, Package, Index); }

void SaverWindow::MPlayNotify() {
  if (player_.GetNotifyValue() != media::NotifyValue::Successful) return;
  try {
    player_.SetNotify(false);
    player_.Close();
    const int n = static_cast<int>(Package.MusicTable.size());
    if (Package.CurrentMelody >= 0 && Package.CurrentMelody < n) {
      const std::string file = MelodyFile(Package, Package.CurrentMelody);
      if (!file.empty()) shell::RemoveFile(file);
    }
    const PackageHeader& h = Package.Header;
    Package.CurrentMelody = NextMelody(Package.CurrentMelody, n, h.Shuffle, h.Loop, Music, gdi::Rng());
    if (Package.CurrentMelody >= 0 && Package.CurrentMelody < n) LoadMelody(Package.CurrentMelody);
  } catch (...) {
  }
}

void SaverWindow::DeactivateScrSaver(const forms::Message& message) {
  if (Suspended) return;
  bool end = InputEndsSaver(message, StartPos);
  if (end && message.message == forms::WM_KEYDOWN && message.wParam == forms::VK_F1) {
    if (!Package.Texts.F1Address.empty()) Package.Texts.ExitAddress = Package.Texts.F1Address;
  }
  if (end && message.message == forms::WM_KEYDOWN && message.wParam == forms::VK_F2) {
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
  if (DoClose && !transitions_.Busy()) {
    Suspend();
    const bool allowed = screenSaver_.ClosePermission();
    Resume();
    if (!allowed) DoClose = false;
  }
  if (!DoClose) return;
  try {
    player_.SetNotify(false);
    player_.Close();
    if (transitions_.Busy()) {
      transitions_.Abort();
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
  if (ShownPicture < 0 || static_cast<std::size_t>(ShownPicture) >= pictures.size()) return;
  // The text stays until the next picture covers it.
  Form().ImageTextOut(kWallpaperTextX, kWallpaperTextY, kWallpaperText);
  Form().RepaintImage();
  const std::string path = ExportWallpaperBitmap(Package, pictures[static_cast<std::size_t>(ShownPicture)]);
  WriteWallpaperSettings(settings_, path, Package.Header.Stretch ? kWallpaperStretched : kWallpaperCentred,
                         applyWallpaper_);
}

void SaverWindow::ReportError(const std::exception& e) {
  std::fprintf(stderr, "slidesaver: %s\n", e.what());
  // The system's own box loop would never pass its input to our filter.
  const bool wasSuspended = Suspended;
  Suspended = true;
  app_.MessageBox(e.what(), app_.Title(), forms::MessageBoxIcon::Error);
  Suspended = wasSuspended;
}

void SaverWindow::EndSession() {
  if (closed_) return;
  player_.SetNotify(false);
  player_.Close();
  if (transitions_.Busy()) transitions_.Abort();
  Form().Close();
}

void SaverWindow::FillPanel(const PackageHeader& header, const TSCVarSizeInfo& texts) {
  // Saver and preview modes show no dialog, so they build no panel.
  if (MainSaverActive) return;
  if (!CfgBox) {
    CfgBox = std::make_unique<TCfgPanel>(PanelServices{
        .Form = Form(),
        .tmrPreviewTrans = tmrPreviewTrans(),
        .OpenAddress = openAddress_,
        .ShowAbout = [this] { btnAboutClick(); },
        .Transitions = transitions_,
    });
  }
  CfgBox->FillPanel(PanelFromSettings(header, texts));
}

void SaverWindow::StartPanel() {
  if (CfgBox) CfgBox->StartPanel();
}

void SaverWindow::btnAboutClick() {
  if (AboutWindow) AboutWindow->ShowModal();
}

void SaverWindow::FormClose() {
  if (closed_) return;
  closed_ = true;
  transitions_.Abort();
  Timer().SetEnabled(false);
  tmrPreviewTrans().SetEnabled(false);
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
    Package.Background = gdi::Bitmap();
    Package.PictureTable.clear();
    Package.PictureTable.shrink_to_fit();
  }
}

}  // namespace slidesaver
