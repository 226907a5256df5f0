// What the memory store offers the tests of the layers above: a look at what
// was stored, a seeded tree, a count of writes, and failures on demand.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/registry/null/nullregistry.h"

namespace registry::testing {
namespace {

const KeyPath kCats = {"Software", "Vistaloom", "Cats"};

TEST(NullRegistryTest, ShowsWhatWasStoredAndCountsCommits) {
  NullRegistry store;
  // Tree() reaches the stored tree directly, so a value seeded there is seen by OpenKey without
  // any commit, and the commit count still starts at 0 for the steps below.
  store.Tree().Create(kCats).values["Seconds"] = std::int32_t{30};
  EXPECT_EQ(store.OpenKey(kCats, false)->ReadInteger("Seconds"), 30) << "a seeded value";

  // Each step opens with create, may write, closes and then checks the running commit count.
  // Closing an existing key unwritten commits nothing, but a write or a newly made key commits
  // once. Reopening that new key unwritten adds nothing, so the count stays at 2.
  const struct {
    const char* what;
    KeyPath path;
    bool write;
    int commits;  // after this step
  } steps[] = {
      {"an existing key closed unwritten", kCats, false, 0},
      {"an existing key written", kCats, true, 1},
      {"a new key closed unwritten", {"Software", "Other"}, false, 2},
      {"the new key again, unwritten", {"Software", "Other"}, false, 2},
  };
  for (const auto& step : steps) {
    auto key = store.OpenKey(step.path, true);
    if (step.write) key->WriteString("Effect", "\x01");
    key->CloseKey();
    EXPECT_EQ(store.Commits(), step.commits) << step.what;
    EXPECT_TRUE(store.KeyExists(step.path)) << step.what;
  }
  // The empty name in the middle is skipped, so this path names the key made in the third step.
  EXPECT_TRUE(store.KeyExists({"Software", "", "Other"}));
  EXPECT_FALSE(store.KeyExists({"Software", "Vistaloom", "Dogs"}));
  ASSERT_NE(store.FindValue(kCats, "Effect"), nullptr);
  EXPECT_EQ(*store.FindValue(kCats, "Effect"), Value(std::string("\x01")));
  EXPECT_EQ(store.FindValue(kCats, "Stretch"), nullptr);
  EXPECT_EQ(store.FindValue({"Nowhere"}, "Effect"), nullptr);
}

TEST(NullRegistryTest, FailsOnDemand) {
  NullRegistry store;
  auto key = store.OpenKey(kCats, true);
  key->WriteInteger("Seconds", 30);
  // With commits failing, CloseKey must throw a RegistryError but not a StoreError. The failed
  // commit leaves neither the key nor a counted commit behind.
  store.FailCommits(true);
  try {
    key->CloseKey();
    ADD_FAILURE() << "the commit did not fail";
  } catch (const StoreError& e) {
    ADD_FAILURE() << "a failed write is not a broken store: " << e.what();
  } catch (const RegistryError&) {
  }
  EXPECT_FALSE(store.KeyExists(kCats));
  EXPECT_EQ(store.Commits(), 0);

  store.FailCommits(false);
  store.FailOpens(true);
  // FailOpens makes OpenKey itself throw. Once it is cleared the key is still absent, because the
  // earlier commit failed.
  EXPECT_THROW(store.OpenKey(kCats, false), StoreError);
  store.FailOpens(false);
  EXPECT_EQ(store.OpenKey(kCats, false), nullptr);
}

TEST(NullRegistryTest, AKeyMayOutliveItsRegistry) {
  auto store = std::make_unique<NullRegistry>();
  auto key = store->OpenKey(kCats, true);
  // The key keeps working after its store is destroyed: it can still write, close and read its own
  // value.
  store.reset();
  key->WriteInteger("Seconds", 30);
  EXPECT_NO_THROW(key->CloseKey());
  EXPECT_EQ(key->ReadInteger("Seconds"), 30);
}

}  // namespace
}  // namespace registry::testing
