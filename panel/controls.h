// The configuration panel's and the about box's controls, each form as one
// table the way a form designer stores it: kind, name, parent, place,
// caption, range and design value. The forms layer builds the widgets.
#pragma once

#include <span>

#include "platform/forms/forms.h"

namespace slidesaver {

// The settings panel ("CfgBox") fills the dialog's client area.
inline constexpr int kSettingsPanelWidth = 531;
inline constexpr int kSettingsPanelHeight = 305;
inline constexpr int kAboutWidth = 298;
inline constexpr int kAboutHeight = 144;
// The sample pictures the effect preview moves between.
inline constexpr int kSampleWidth = 119;
inline constexpr int kSampleHeight = 95;

// The dialogs' font, where the system has it; the backend picks a CJK font
// of its own otherwise.
inline constexpr const char* kDialogFontName = "宋体";
inline constexpr int kDialogFontHeight = 12;

std::span<const forms::ControlSpec> SettingsPanelControls();
std::span<const forms::ControlSpec> AboutControls();

}  // namespace slidesaver
