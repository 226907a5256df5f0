// What is stored and where: the per-saver settings in the user's registry,
// read over the package's defaults and written from the configuration
// panel's controls. The saver window and the panel both use it.
#pragma once

#include <array>
#include <string>

#include "package/layout.h"
#include "platform/registry/registry.h"
#include "settings/effectset.h"

namespace slidesaver {

// The values of the configuration panel's controls.
struct PanelSettings {
  int Seconds = 5;                            // edSeconds, 1..60
  int ImageOrder = 0;                         // cbxImageOrder's item
  bool Stretch = false;                       // cbStretch
  bool Resize = false;                        // cbResize
  bool DesktopStart = false;                  // cbDesktop
  bool Loop = true;                           // cbLoop
  bool Shuffle = false;                       // cbShuffle
  bool Mute = false;                          // cbMute
  int EffectSpeed = 4;                        // tbEffectSpeed, 1..10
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
