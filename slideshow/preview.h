// The preview pane: the package's preview picture stretched over the window
// a host's preview pane gave us, and nothing else (no settings read, no
// music, no input of its own).
#pragma once

#include <string>

#include "platform/forms/forms.h"
#include "slideshow/modewindow.h"

namespace slidesaver {

class PreviewPane final : public ModeWindow {
 public:
  // packagePath: the file the package is read from. app outlives the pane.
  PreviewPane(forms::Application& app, std::string packagePath);
  ~PreviewPane() override;

  // Shows the preview picture; without one the pane stays black.
  void Start();

 private:
  void ShowSettings(const PackageHeader&, const PackageTexts&) override {}
  void OnClosed();
  void OnEndSession();
};

}  // namespace slidesaver
