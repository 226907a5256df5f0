/*
 * Reads and writes the saver's registry settings. ReadStoredSettings overlays the stored values on
 * the package header and texts, and PanelFromSettings copies the result into the panel's controls,
 * clamping each one. WriteStoredSettings writes the panel back under the same key, and
 * ReadMonitorsMode reads the monitors choice on its own. imageOrder and shuffle are neither read
 * from nor written to the store; they come only from the header.
 */
#include "settings/store.h"

#include <algorithm>
#include <cstdio>

namespace slidesaver {

PanelSettings PanelFromSettings(const PackageHeader& header, const PackageTexts& texts) {
  PanelSettings p;
  // A stored 0 shows as 1, and 90 as 60.
  p.seconds = std::clamp(header.Seconds, 1, 60);
  p.imageOrder = header.ImageOrder;
  p.stretch = header.Stretch;
  p.resize = header.Resize;
  p.desktopStart = header.DesktopStart;
  p.loop = header.Loop;
  p.shuffle = header.Shuffle;
  p.mute = header.Mute;
  p.effectSpeed = std::clamp(header.EffectSpeed, 1, 10);
  // The monitors field is not set here and stays Same.
  DecodeEffectSet(texts.EffectSet, p.effects);
  return p;
}

registry::KeyPath SettingsKeyPath(const std::string& title) { return {"Software", "Vistaloom", title}; }

void ReadStoredSettings(registry::Registry* store, PackageHeader& header, PackageTexts& texts) {
  // Without a store, the header and texts keep the package's own values.
  if (!store) return;
  std::unique_ptr<registry::RegistryKey> key;
  try {
    key = store->OpenKey(SettingsKeyPath(texts.Title), false);
  } catch (const registry::StoreError& e) {
    // Only StoreError is caught here; a RegistryError from a mistyped value is thrown on by the
    // reads below.
    std::fprintf(stderr, "slidesaver: %s; the saver's own settings stand\n", e.what());
    return;
  }
  // A missing key is not an error: every default stays.
  if (!key) return;
  const auto readInteger = [&](const char* name, std::int32_t& field) {
    if (key->ValueExists(name)) field = key->ReadInteger(name);
  };
  const auto readFlag = [&](const char* name, bool& field) {
    // Any nonzero integer counts as true.
    if (key->ValueExists(name)) field = key->ReadInteger(name) != 0;
  };
  readInteger("Seconds", header.Seconds);
  readFlag("Stretch", header.Stretch);
  readFlag("Resize", header.Resize);
  readFlag("Loop", header.Loop);
  readFlag("Mute", header.Mute);
  // The stored string replaces the package's effect set outright, even when it is empty.
  if (key->ValueExists("Effect")) texts.EffectSet = key->ReadString("Effect");
  readInteger("EffectSpeed", header.EffectSpeed);
  readFlag("DesktopStart", header.DesktopStart);
}

MonitorsMode ReadMonitorsMode(registry::Registry* store, const std::string& title) {
  if (!store) return MonitorsMode::Same;
  std::unique_ptr<registry::RegistryKey> key;
  try {
    key = store->OpenKey(SettingsKeyPath(title), false);
  } catch (const registry::StoreError&) {
    // Any StoreError gives Same, without a message.
    return MonitorsMode::Same;  // reported once already, by ReadStoredSettings
  }
  if (!key || !key->ValueExists("Monitors")) return MonitorsMode::Same;
  const std::int32_t mode = key->ReadInteger("Monitors");
  // A stored 3 or -1 gives Same rather than an out-of-range enumerator.
  return mode >= 0 && mode <= 2 ? static_cast<MonitorsMode>(mode) : MonitorsMode::Same;
}

void WriteStoredSettings(registry::Registry& store, const std::string& title, const PanelSettings& panel) {
  // Opened with true, which differs from the readers' false; a null result is turned into a
  // RegistryError.
  std::unique_ptr<registry::RegistryKey> key = store.OpenKey(SettingsKeyPath(title), true);
  if (!key) throw registry::RegistryError("cannot create the settings key");
  key->WriteInteger("Seconds", panel.seconds);
  key->WriteInteger("Stretch", panel.stretch ? 1 : 0);
  key->WriteInteger("Resize", panel.resize ? 1 : 0);
  key->WriteInteger("Loop", panel.loop ? 1 : 0);
  key->WriteInteger("Mute", panel.mute ? 1 : 0);
  key->WriteString("Effect", EncodeEffectSet(panel.effects));
  key->WriteInteger("EffectSpeed", panel.effectSpeed);
  key->WriteInteger("DesktopStart", panel.desktopStart ? 1 : 0);
  // Written last, so it is missing if an earlier write throws.
  key->WriteInteger("Monitors", static_cast<std::int32_t>(panel.monitors));
  key->CloseKey();
}

}  // namespace slidesaver
