// The configuration panel CfgBox: its controls built from the table, the
// values it shows and hands back, and its event handlers (the effect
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
  forms::Form& Form;
  // Fires every 200 ms while the dialog is open; the panel handles it.
  forms::Timer& tmrPreviewTrans;
  // The shell's safe opener (web and mail addresses only), UTF-8.
  std::function<bool(const std::string&)> OpenAddress;
  // Shows the about box modally.
  std::function<void()> ShowAbout;
  // The preview's transitions, one at a time with the window's.
  TransitionRun& Transitions;
};

class TCfgPanel {
 public:
  // Builds the controls on the form and hooks up their events.
  explicit TCfgPanel(const PanelServices& services);
  ~TCfgPanel();
  TCfgPanel(const TCfgPanel&) = delete;
  TCfgPanel& operator=(const TCfgPanel&) = delete;

  // Every control from the effective settings.
  void FillPanel(const PanelSettings& settings);
  // The values the controls hold now, for the settings store.
  PanelSettings ReadPanel();
  // The package's web address (UTF-8); the web site button shows only
  // when there is one.
  void SetWebAddress(const std::string& utf8);
  // The preview starts on the second sample picture; previews run on request.
  void StartPanel();

  void lbEffectsClick();
  void tmrPreviewTransTimer();
  void btnSelectAllClick();
  void btnSelectNoneClick();
  void btnWebsiteClick();
  void btnCloseClick();
  void btnAboutClick();

  forms::Control& Find(const char* name);

  // A click in the effect list asked for a preview the next tick plays.
  bool PreviewRequested = false;
  // Which sample the next preview moves to: ImgPT2 when set, else ImgPT1.
  bool PreviewToggle = false;

 private:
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
