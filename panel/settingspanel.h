// The settings dialog's panel: its controls built from the table, the
// values it shows and hands back, and what its controls do (the effect
// preview, select all or none, the web site, about and close buttons). It
// speaks only to the forms interface, so any backend can show it and a test
// can drive it with the null one.
#pragma once

#include <functional>
#include <string>

#include "platform/forms/forms.h"
#include "raster/raster.h"
#include "settings/store.h"
#include "transitions/trans.h"

namespace slidesaver {

// What the panel borrows from its window; everything outlives it.
struct PanelServices {
  forms::Form& form;
  // Fires every 200 ms while the dialog is open; the panel handles it.
  forms::Timer& previewTimer;
  // The shell's safe opener (web and mail addresses only), UTF-8.
  std::function<bool(const std::string&)> openAddress;
  // Shows the about box modally.
  std::function<void()> showAbout;
  // The preview's transitions, one at a time with the window's.
  TransitionRun& transitions;
};

class SettingsPanel {
 public:
  // Builds the controls on the form and hooks up their events.
  explicit SettingsPanel(const PanelServices& services);
  ~SettingsPanel();
  SettingsPanel(const SettingsPanel&) = delete;
  SettingsPanel& operator=(const SettingsPanel&) = delete;

  // Every control from the effective settings.
  void Fill(const PanelSettings& settings);
  // The values the controls hold now, for the settings store.
  PanelSettings Read();
  // The package's web address (UTF-8); the web site button shows only
  // when there is one.
  void SetWebAddress(const std::string& utf8);
  // The preview starts on the second sample picture; previews run on request.
  void Start();

  // A click in the effect list: a running preview stops at its next frame
  // and the next tick of the preview timer plays the selected effect.
  void OnEffectClicked();
  void OnPreviewTimer();
  void SelectAllEffects();
  void SelectNoEffects();
  void OpenWebsite();
  // Closing the dialog saves the settings.
  void CloseDialog();
  void ShowAbout();

  forms::Control& Find(const char* name);

  // Whether a preview waits for the next tick.
  bool PreviewRequested() const { return previewRequested_; }

 private:
  bool previewRequested_ = false;
  // Which sample the next preview moves to: ImgPT2 when set, else ImgPT1.
  bool previewToggle_ = false;
  forms::Form& form_;
  forms::Timer& previewTimer_;
  std::function<bool(const std::string&)> openAddress_;
  std::function<void()> showAbout_;
  TransitionRun& transitions_;
  std::string webAddress_;
  raster::Bitmap pt1_;
  raster::Bitmap pt2_;
};

}  // namespace slidesaver
