// What the three modes of the player share: the main form, the package read
// with the user's stored settings folded in, the reader's error box, and the
// host the transition engine presents its frames through. The full-screen
// slideshow (slideshow.h), the preview pane (preview.h) and the settings
// dialog (settingsdialog.h) are built on it.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "package/readdata.h"
#include "platform/forms/forms.h"
#include "platform/registry/registry.h"
#include "settings/store.h"
#include "transitions/trans.h"

namespace slidesaver {

// The main form as the transition engine sees it: frames are presented and
// input is handled between them, at most once a refresh of the screen the
// form is on.
class FormTransitionHost final : public TransitionHost {
 public:
  explicit FormTransitionHost(forms::Application& app) : app_(app) {}
  void Sleep(int milliseconds) override { app_.Sleep(milliseconds); }
  void ProcessMessages() override;
  void MessageBox(const std::string& text, const std::string& caption) override {
    app_.MessageBox(text, caption, forms::MessageBoxIcon::None);
  }
  Clock::time_point Now() override { return app_.Now(); }
  void WaitUntil(Clock::time_point when) override { app_.WaitUntil(when); }
  void PrepareFrame() override;
  Clock::duration RefreshPeriod() override;

  // Runs before each frame goes to the screen.
  std::function<void()> beforePresent;

 private:
  forms::Application& app_;
};

class ModeWindow {
 public:
  ModeWindow(const ModeWindow&) = delete;
  ModeWindow& operator=(const ModeWindow&) = delete;

  // The package as read, with the stored settings folded in; empty before
  // the read and in the preview, which reads only the preview picture.
  const LoadedPackage& Package() const { return package_; }
  bool Closed() const { return closed_; }

 protected:
  // settings: the user's registry, nullptr for the package's defaults only.
  // packagePath: the file the package is read from, our own or the one
  // "--package" named. Everything outlives the window.
  ModeWindow(forms::Application& app, registry::Registry* settings, std::string packagePath);
  virtual ~ModeWindow() = default;

  // Reads the package and shows its settings: the application's title and
  // the form's caption here, the rest through ShowSettings. A package that
  // cannot be read shows the reader's error box and ends the program; false
  // then. Settings that were settled before the read failed are shown all
  // the same, so the box carries the package's title.
  bool ReadPackage(bool configMode);
  virtual void ShowSettings(const PackageHeader& header, const PackageTexts& texts) = 0;

  // What every mode does when its form closes: the form hidden, the cursor
  // back, the reader's data file gone.
  void HideForm();

  forms::Form& Form() { return app_.MainForm(); }

  forms::Application& app_;
  registry::Registry* settings_;
  std::string packagePath_;
  LoadedPackage package_;
  // What several monitors show (the stored "Monitors").
  MonitorsMode monitors_ = MonitorsMode::Same;
  bool closed_ = false;
};

}  // namespace slidesaver
