/*
 * Implements the shared base of the player's modes and the form-backed transition host. Before
 * each frame the host runs its optional hook, then lets the application process messages or
 * prepare the frame. The window reads the package with the stored settings folded in and shows its
 * title.
 */
#include "slideshow/modewindow.h"

#include <cstdio>
#include <utility>

#include "package/files.h"
#include "platform/shell/codepage.h"
#include "platform/shell/files.h"

namespace slidesaver {

void FormTransitionHost::ProcessMessages() {
  if (beforePresent) beforePresent();
  app_.ProcessMessages();
}

void FormTransitionHost::PrepareFrame() {
  if (beforePresent) beforePresent();
  app_.PrepareFrame();
}

TransitionHost::Clock::duration FormTransitionHost::RefreshPeriod() {
  const double hertz = app_.MainForm().RefreshRate();
  // A rate of zero or less counts as unknown and falls back to the engine's default period; 60 Hz
  // gives about 16.7 ms.
  if (hertz <= 0) return TransitionHost::RefreshPeriod();
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / hertz));
}

ModeWindow::ModeWindow(forms::Application& app, registry::Registry* settings, std::string packagePath)
    : app_(app), settings_(settings), packagePath_(std::move(packagePath)) {
  Form().SetCaption("屏幕保护");
  Form().SetColor(raster::RGB(0, 0, 0));
}

bool ModeWindow::ReadPackage(bool configMode) {
  const raster::Rect client = Form().ClientRect();
  // Handed to the reader, which calls it to fold the stored settings into the header and texts;
  // the monitors mode is read in the same step, keyed by the title.
  const auto fold = [this](PackageHeader& header, PackageTexts& texts) {
    ReadStoredSettings(settings_, header, texts);
    monitors_ = ReadMonitorsMode(settings_, texts.Title);
  };
  const auto show = [this](const PackageHeader& header, const PackageTexts& texts) {
    const std::string title = shell::AnsiToUtf8(texts.Title);
    app_.SetTitle(title);
    Form().SetCaption(title);
    ShowSettings(header, texts);
  };
  try {
    package_ = ReadData(ReadRequest{
        .ExePath = packagePath_,
        .FoldStoredSettings = fold,
        .Width = client.Width(),
        .Height = client.Height(),
        .ConfigMode = configMode,
    });
  } catch (const ReadError& e) {
    if (e.Settled) show(e.Settled->Header, e.Settled->Texts);
    std::fprintf(stderr, "slidesaver: cannot read the package: %s\n", e.what());
    app_.MessageBox(kReadErrorText, app_.Title(), forms::MessageBoxIcon::Error);
    app_.Terminate();
    return false;
  }
  show(package_.Header, package_.Texts);
  return true;
}

void ModeWindow::HideForm() {
  Form().Hide();
  app_.ShowCursor(true);
  try {
    // Any failure to remove the file is swallowed, so hiding always completes.
    shell::RemoveFile(TempDirectory() + "SSDATA.DAT");
  } catch (...) {
  }
}

}  // namespace slidesaver
