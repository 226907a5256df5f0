// The settings dialog: the package's settings, with the user's stored ones
// folded in, on the settings panel; an effect preview on request; the about
// box it opens; and the panel's values stored under the saver's key when it
// closes.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "panel/aboutbox.h"
#include "panel/settingspanel.h"
#include "platform/forms/forms.h"
#include "platform/registry/registry.h"
#include "slideshow/modewindow.h"
#include "transitions/trans.h"

namespace slidesaver {

// What the dialog borrows; everything outlives it.
struct SettingsDialogServices {
  forms::Application& app;
  // Where the values are read from and stored; nullptr: package defaults,
  // nothing stored.
  registry::Registry* settings = nullptr;
  // The shell's safe opener (web and mail addresses only), UTF-8.
  std::function<bool(const std::string&)> openAddress;
  // The file the package is read from: our own, or the one "--package" named.
  std::string packagePath;
};

class SettingsDialog final : public ModeWindow {
 public:
  explicit SettingsDialog(const SettingsDialogServices& services);
  ~SettingsDialog() override;

  // Reads the package's header and texts and starts the panel's preview. A
  // package that cannot be read has shown the error box and ended the
  // program.
  void Start();

  // Built by the package's read; nullptr before it or when the read failed
  // before the settings were settled.
  SettingsPanel* Panel() { return panel_.get(); }
  forms::Timer& PreviewTimer() { return *previewTimer_; }

 private:
  void ShowSettings(const PackageHeader& header, const PackageTexts& texts) override;
  void ShowAbout();
  // Stores what the panel holds.
  void OnClosed();
  void OnEndSession();

  std::function<bool(const std::string&)> openAddress_;
  std::unique_ptr<forms::Timer> previewTimer_;
  FormTransitionHost engineHost_;
  // The panel's effect preview.
  TransitionRun transitions_;
  // It reads the loaded texts whenever it is shown.
  AboutBox about_;
  std::unique_ptr<SettingsPanel> panel_;
};

}  // namespace slidesaver
