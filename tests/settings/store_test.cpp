// The "Monitors" value: read beside the package's settings, written with
// them by the dialog.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/registry/null/nullregistry.h"
#include "settings/store.h"

namespace slidesaver {
namespace {

// Any stored value other than 1 or 2 reads as Same. So do a missing value, another title's key and
// a null store.
TEST(StoreTest, MonitorsIsReadWithSameForAnythingThatIsNoMode) {
  struct Case {
    std::optional<std::int32_t> stored;  // nullopt: no value
    MonitorsMode want;
  };
  const Case cases[] = {
      {std::nullopt, MonitorsMode::Same},
      {0, MonitorsMode::Same},
      {1, MonitorsMode::Each},
      {2, MonitorsMode::Span},
      {3, MonitorsMode::Same},
      {-1, MonitorsMode::Same},
  };
  for (const Case& c : cases) {
    registry::NullRegistry store;
    auto& key = store.Tree().Create({"Software", "Vistaloom", "Lakes"});
    // Seconds is stored so that the key exists even when Monitors is absent.
    key.values["Seconds"] = std::int32_t{7};
    if (c.stored) key.values["Monitors"] = *c.stored;
    EXPECT_EQ(ReadMonitorsMode(&store, "Lakes"), c.want) << c.stored.value_or(-99);
    // Another saver's title has its own.
    EXPECT_EQ(ReadMonitorsMode(&store, "Forests"), MonitorsMode::Same);
  }
  EXPECT_EQ(ReadMonitorsMode(nullptr, "Lakes"), MonitorsMode::Same);
}

TEST(StoreTest, TheDialogWritesMonitorsAfterTheEightValues) {
  registry::NullRegistry store;
  PanelSettings panel;
  panel.monitors = MonitorsMode::Span;
  // Default panel values are written apart from monitors. Span must read back as 2, and Seconds
  // must match the panel's default.
  WriteStoredSettings(store, "Lakes", panel);
  EXPECT_EQ(ReadMonitorsMode(&store, "Lakes"), MonitorsMode::Span);
  auto key = store.OpenKey({"Software", "Vistaloom", "Lakes"}, false);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->ReadInteger("Monitors"), 2);
  EXPECT_EQ(key->ReadInteger("Seconds"), panel.seconds);
}

TEST(StoreTest, AMonitorsValueOfTheWrongTypeFailsTheReadAsTheOthersDo) {
  registry::NullRegistry store;
  // A string where an integer is expected throws RegistryError rather than falling back to Same.
  store.Tree().Create({"Software", "Vistaloom", "Lakes"}).values["Monitors"] = std::string("2");
  EXPECT_THROW(ReadMonitorsMode(&store, "Lakes"), registry::RegistryError);
}

}  // namespace
}  // namespace slidesaver
