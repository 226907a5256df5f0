/*
 * Runs the configuration mode. The constructor hooks the form's close and the session's end. Start
 * reads the package, and that read builds and fills the panel through ShowSettings before Start
 * starts the panel's preview. When the form closes, OnClosed stops the preview and writes the
 * panel's values under the package's title, with an error box if the write throws. The closed_
 * flag makes the closing run only once, whether it starts at the form or at the session's end.
 */
#include "slideshow/settingsdialog.h"

#include <cstdio>
#include <exception>

#include "platform/shell/codepage.h"
#include "settings/store.h"

namespace slidesaver {

SettingsDialog::SettingsDialog(const SettingsDialogServices& s)
    : ModeWindow(s.app, s.settings, s.packagePath),
      openAddress_(s.openAddress),
      previewTimer_(app_.CreateTimer()),
      engineHost_(app_),
      transitions_(engineHost_),
      about_(Form(), package_.Texts, s.openAddress) {
  previewTimer_->SetEnabled(false);
  // The panel's preview ticks every 200 ms, but only once the panel enables the timer.
  previewTimer_->SetInterval(200);
  Form().OnClose = [this] { OnClosed(); };
  app_.OnEndSession = [this] { OnEndSession(); };
}

SettingsDialog::~SettingsDialog() {
  panel_.reset();  // it unhooks itself from the preview timer
  previewTimer_->OnTimer = nullptr;
  Form().OnClose = nullptr;
  app_.OnEndSession = nullptr;
}

void SettingsDialog::Start() {
  // A failed read has already shown its error box, so nothing more is built or started here.
  if (!ReadPackage(true)) return;
  Form().SetToolWindowStyle();
  if (panel_) panel_->Start();
}

void SettingsDialog::ShowSettings(const PackageHeader& header, const PackageTexts& texts) {
  // Only the first read builds the panel; later reads just refill it.
  if (!panel_) {
    panel_ = std::make_unique<SettingsPanel>(PanelServices{
        .form = Form(),
        .previewTimer = *previewTimer_,
        .openAddress = openAddress_,
        .showAbout = [this] { ShowAbout(); },
        .transitions = transitions_,
    });
  }
  PanelSettings shown = PanelFromSettings(header, texts);
  // The monitors choice does not come from the header: it is the mode window's stored value, put
  // in after the package's settings.
  shown.monitors = monitors_;
  panel_->Fill(shown);
  panel_->SetWebAddress(shell::AnsiToUtf8(texts.WebAddress));
}

void SettingsDialog::ShowAbout() { about_.ShowModal(); }

void SettingsDialog::OnClosed() {
  // Both a user close and OnEndSession arrive here, and the values must be written only once.
  if (closed_) return;
  closed_ = true;
  transitions_.Abort();
  previewTimer_->SetEnabled(false);
  HideForm();
  // Without a registry, or before the panel was built, there is nothing to store.
  if (!settings_ || !panel_) return;
  try {
    WriteStoredSettings(*settings_, package_.Texts.Title, panel_->Read());
  } catch (const std::exception& e) {
    // Losing the user's choices silently would be worse than telling them.
    std::fprintf(stderr, "slidesaver: the settings were not saved: %s\n", e.what());
    app_.MessageBox(std::string("设置无法保存:\n") + e.what(), app_.Title(), forms::MessageBoxIcon::Error);
  }
}

void SettingsDialog::OnEndSession() {
  // Closing the form raises OnClose, so the values are still stored.
  if (!closed_) Form().Close();
}

}  // namespace slidesaver
