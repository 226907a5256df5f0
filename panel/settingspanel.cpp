/*
 * Runs the settings dialog's panel over the forms interface. The constructor builds the table's
 * controls, paints the samples into hidden images and routes control and timer events to the
 * handlers; the destructor detaches them. Fill and Read move PanelSettings into and out of the
 * controls. Start shows the sunset and enables the timer; a click in the effect list sets
 * previewRequested_, and a tick that finds no transition busy plays the selected effect,
 * alternating between the samples.
 */
#include "panel/settingspanel.h"

#include <stdexcept>
#include <vector>

#include "panel/controls.h"
#include "panel/effectcaptions.h"
#include "panel/samples.h"
#include "transitions/trans.h"

namespace slidesaver {

SettingsPanel::SettingsPanel(const PanelServices& s)
    : form_(s.form),
      previewTimer_(s.previewTimer),
      openAddress_(s.openAddress),
      showAbout_(s.showAbout),
      transitions_(s.transitions),
      pt1_(CloudsPicture(kSampleWidth, kSampleHeight)),
      pt2_(SunsetPicture(kSampleWidth, kSampleHeight)) {
  form_.SetFont(kDialogFontName, kDialogFontHeight);
  form_.CreateControls(SettingsPanelControls());
  std::vector<std::string> captions;
  // List item i is effect i + 1, since captions start at effect 1; OnPreviewTimer maps back with
  // selected + 1.
  for (int k = 1; k <= kPanelEffects; ++k) captions.emplace_back(EffectCaption(k));
  Find("lbEffects").SetItems(captions);
  Find("ImgPT1").Canvas().Draw(0, 0, pt1_);
  Find("ImgPT2").Canvas().Draw(0, 0, pt2_);
  // Hidden until SetWebAddress gives a non-empty address.
  Find("btnWebsite").SetVisible(false);

  // Both events reach the same handler, so any change of selection asks for a preview.
  Find("lbEffects").OnClick = [this] { OnEffectClicked(); };
  Find("lbEffects").OnChange = [this] { OnEffectClicked(); };
  Find("btnSelectAll").OnClick = [this] { SelectAllEffects(); };
  Find("btnSelectNone").OnClick = [this] { SelectNoEffects(); };
  Find("btnWebsite").OnClick = [this] { OpenWebsite(); };
  Find("btnClose").OnClick = [this] { CloseDialog(); };
  Find("btnAbout").OnClick = [this] { ShowAbout(); };
  previewTimer_.OnTimer = [this] { OnPreviewTimer(); };
}

SettingsPanel::~SettingsPanel() {
  // The form and its controls may outlive the panel.
  previewTimer_.OnTimer = nullptr;
  for (const char* name :
       {"lbEffects", "btnSelectAll", "btnSelectNone", "btnWebsite", "btnClose", "btnAbout"}) {
    // Uses FindControl rather than Find, so a missing control is skipped instead of throwing from
    // a destructor, which would end the program.
    if (forms::Control* c = form_.FindControl(name)) c->OnClick = c->OnChange = nullptr;
  }
}

forms::Control& SettingsPanel::Find(const char* name) {
  forms::Control* c = form_.FindControl(name);
  if (!c) throw std::logic_error(std::string("the panel has no control ") + name);
  return *c;
}

void SettingsPanel::Fill(const PanelSettings& p) {
  Find("edSeconds").SetPosition(p.seconds);
  Find("cbxImageOrder").SetItemIndex(p.imageOrder);
  Find("cbStretch").SetChecked(p.stretch);
  Find("cbResize").SetChecked(p.resize);
  Find("cbLoop").SetChecked(p.loop);
  Find("cbShuffle").SetChecked(p.shuffle);
  Find("cbMute").SetChecked(p.mute);
  Find("cbDesktop").SetChecked(p.desktopStart);
  Find("cbxMonitors").SetItemIndex(static_cast<int>(p.monitors));
  Find("tbEffectSpeed").SetPosition(p.effectSpeed);
  forms::Control& list = Find("lbEffects");
  // effects[0] holds effect 1, in step with the list items.
  for (int i = 0; i < kPanelEffects; ++i) list.SetItemChecked(i, p.effects[static_cast<std::size_t>(i)]);
}

PanelSettings SettingsPanel::Read() {
  PanelSettings p;
  p.seconds = Find("edSeconds").Position();
  p.imageOrder = Find("cbxImageOrder").ItemIndex();
  p.stretch = Find("cbStretch").Checked();
  p.resize = Find("cbResize").Checked();
  p.loop = Find("cbLoop").Checked();
  p.shuffle = Find("cbShuffle").Checked();
  p.mute = Find("cbMute").Checked();
  p.desktopStart = Find("cbDesktop").Checked();
  const int monitors = Find("cbxMonitors").ItemIndex();
  // An index outside 0..2, such as -1 when nothing is selected, falls back to MonitorsMode::Same.
  p.monitors = monitors >= 0 && monitors <= 2 ? static_cast<MonitorsMode>(monitors) : MonitorsMode::Same;
  p.effectSpeed = Find("tbEffectSpeed").Position();
  forms::Control& list = Find("lbEffects");
  for (int i = 0; i < kPanelEffects; ++i) p.effects[static_cast<std::size_t>(i)] = list.ItemChecked(i);
  return p;
}

void SettingsPanel::SetWebAddress(const std::string& utf8) {
  webAddress_ = utf8;
  Find("btnWebsite").SetVisible(!webAddress_.empty());
}

void SettingsPanel::Start() {
  // Effect 0 with no steps or delay puts pt2_ straight into the preview image before the timer
  // starts ticking.
  PlayTransition(transitions_, Find("ImgPreviewTrans").Canvas(), pt2_, 0, Pacing::Delay(0), 0);
  previewTimer_.SetEnabled(true);
}

void SettingsPanel::OnEffectClicked() {
  // A preview that is running ends at its next frame; the next idle tick
  // plays whatever is selected then.
  transitions_.Abort();
  previewRequested_ = true;
}

void SettingsPanel::OnPreviewTimer() {
  // Requests wait while any transition on the shared TransitionRun is busy.
  if (transitions_.Busy() || !previewRequested_) return;
  const int selected = Find("lbEffects").ItemIndex();
  // With no item selected, the request stays pending for a later tick.
  if (selected < 0) return;
  previewRequested_ = false;
  // The toggle starts false, so after Start shows the sunset the first preview moves to the
  // clouds, the next back to the sunset, and so on.
  PlayEffectPreview(transitions_, Find("ImgPreviewTrans").Canvas(), previewToggle_ ? pt2_ : pt1_,
                    selected + 1);
  previewToggle_ = !previewToggle_;
}

void SettingsPanel::SelectAllEffects() {
  forms::Control& list = Find("lbEffects");
  // Uses the list's own item count rather than kPanelEffects.
  for (int i = 0; i < list.ItemCount(); ++i) list.SetItemChecked(i, true);
}

void SettingsPanel::SelectNoEffects() {
  forms::Control& list = Find("lbEffects");
  for (int i = 0; i < list.ItemCount(); ++i) list.SetItemChecked(i, false);
}

void SettingsPanel::OpenWebsite() {
  if (!webAddress_.empty() && openAddress_) openAddress_(webAddress_);
}

void SettingsPanel::CloseDialog() {
  // Closing the window saves the settings.
  form_.Close();
}

void SettingsPanel::ShowAbout() {
  if (showAbout_) showAbout_();
}

}  // namespace slidesaver
