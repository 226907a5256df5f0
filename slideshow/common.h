// What the saver window and the configuration panel share: the effect-set
// codec between a byte string and the panel's check list, the values the
// panel's controls hold, and the per-saver settings in the user's registry.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "package/layout.h"
#include "platform/registry/registry.h"

namespace slidesaver {

// The panel lists effects 1..102; 103..108 only ever come from a package's
// set or the engine's random pick.
inline constexpr int kPanelEffects = 102;

// The checked items as effect numbers (index + 1), ascending.
std::string EncodeEffectSet(std::span<const bool> checks);
// Unchecks everything, then checks item b - 1 for every byte b of the set;
// bytes without an item (0, above the item count) check nothing.
void DecodeEffectSet(std::string_view effectSet, std::span<bool> checks);

// The values of the configuration panel's controls.
struct PanelSettings {
  int Seconds = 5;      // edSeconds, 1..60
  int ImageOrder = 0;   // cbxImageOrder's item
  bool Stretch = false;  // cbStretch
  bool Resize = false;   // cbResize
  bool DesktopStart = false;  // cbDesktop
  bool Loop = true;      // cbLoop
  bool Shuffle = false;  // cbShuffle
  bool Mute = false;     // cbMute
  int EffectSpeed = 4;   // tbEffectSpeed, 1..10
  std::array<bool, kPanelEffects> Effects{};  // lbEffects' check marks
};

// The panel filled from the effective settings, each control keeping its
// own range.
PanelSettings PanelFromSettings(const PackageHeader& header, const TSCVarSizeInfo& texts);

// The saver's settings key: Software\Vistaloom\<title>, the title one key
// name whatever it holds (an empty one is Vistaloom itself).
registry::KeyPath SettingsKeyPath(const std::string& title);

// Folds the stored settings over the package defaults, the values that
// exist read in the order "Seconds", "Stretch", "Resize", "Loop", "Mute",
// "Effect", "EffectSpeed", "DesktopStart". A missing store, key or value
// keeps the default. A value of the other type throws RegistryError: the
// package read fails. A store that cannot be read at all (a settings file
// that does not parse) is reported on stderr and the defaults stand, so a
// damaged file never stops the saver.
void ReadStoredSettings(registry::Registry* store, PackageHeader& header, TSCVarSizeInfo& texts);

// Writes all eight values under the saver's key, creating it. Throws
// RegistryError when they cannot be stored; what was stored stays.
void WriteStoredSettings(registry::Registry& store, const std::string& title, const PanelSettings& panel);

}  // namespace slidesaver
