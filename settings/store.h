// What is stored and where: the per-saver settings in the user's registry,
// read over the package's defaults and written from the configuration
// panel's controls. The slideshow and the settings dialog both use it.
#pragma once

#include <array>
#include <string>

#include "package/layout.h"
#include "platform/registry/registry.h"
#include "settings/effectset.h"

namespace slidesaver {

// What the monitors show when there are several. Stored as "Monitors"
// beside the package's settings; the package itself has no such default.
enum class MonitorsMode {
  Same = 0,  // the same slideshow on every monitor
  Each = 1,  // each monitor the picture after the previous monitor's
  Span = 2,  // one picture across the rectangle around all monitors
};

// The values of the configuration panel's controls.
struct PanelSettings {
  int seconds = 5;                             // edSeconds, 1..60
  int imageOrder = 0;                          // cbxImageOrder's item
  bool stretch = false;                        // cbStretch
  bool resize = false;                         // cbResize
  bool desktopStart = false;                   // cbDesktop
  bool loop = true;                            // cbLoop
  bool shuffle = false;                        // cbShuffle
  bool mute = false;                           // cbMute
  int effectSpeed = 4;                         // tbEffectSpeed, 1..10
  std::array<bool, kPanelEffects> effects{};   // lbEffects' check marks
  MonitorsMode monitors = MonitorsMode::Same;  // the monitors' choice
};

// The panel filled from the effective settings, each control keeping its
// own range.
PanelSettings PanelFromSettings(const PackageHeader& header, const PackageTexts& texts);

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
void ReadStoredSettings(registry::Registry* store, PackageHeader& header, PackageTexts& texts);

// "Monitors" under the saver's key: Same when the store, the key or the
// value is missing, or the value is no mode. A value of the other type
// throws RegistryError, as for the values above.
MonitorsMode ReadMonitorsMode(registry::Registry* store, const std::string& title);

// Writes all eight values under the saver's key, creating it, and then
// "Monitors". Throws
// RegistryError when they cannot be stored; what was stored stays.
void WriteStoredSettings(registry::Registry& store, const std::string& title, const PanelSettings& panel);

}  // namespace slidesaver
