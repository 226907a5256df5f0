// The settings store in the Windows registry: typed values that survive
// the key and the store object, a title in code page 936 as its key name,
// and the errors of the interface.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/registry/win32/winregistry.h"
#include "platform/shell/codepage.h"

namespace {

// A key of its own per run, under the saver's own parent key.
registry::KeyPath TestKey(const std::string& leaf) {
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  return {"Software", "Vistaloom", "slidesaver-test-" + std::to_string(stamp), leaf};
}

TEST(WinRegistry, ValuesSurviveTheKeyAndTheStore) {
  const registry::KeyPath path = TestKey(*shell::Utf8ToAnsi("春天的花"));
  {
    auto store = registry::OpenUserRegistry();
    EXPECT_EQ(store->OpenKey(path, false), nullptr);
    auto key = store->OpenKey(path, true);
    ASSERT_NE(key, nullptr);
    key->WriteInteger("Seconds", 12);
    key->WriteInteger("Negative", -5);
    key->WriteString("Effect", std::string("\x01\x02\x40\x66", 4));
    key->WriteString("Text", *shell::Utf8ToAnsi("墙纸"));
    // Until closed, the key reads its own writes.
    EXPECT_EQ(key->ReadInteger("Seconds"), 12);
    key->CloseKey();
  }
  auto store = registry::OpenUserRegistry();
  auto key = store->OpenKey(path, false);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->ReadInteger("Seconds"), 12);
  EXPECT_EQ(key->ReadInteger("Negative"), -5);
  EXPECT_EQ(key->ReadString("Effect"), std::string("\x01\x02\x40\x66", 4));
  EXPECT_EQ(shell::AnsiToUtf8(key->ReadString("Text")), "墙纸");
  EXPECT_FALSE(key->ValueExists("Missing"));
  EXPECT_THROW(key->ReadString("Seconds"), registry::RegistryError);
  EXPECT_THROW(key->ReadInteger("Effect"), registry::RegistryError);
  EXPECT_THROW(key->ReadInteger("Missing"), registry::RegistryError);
}

TEST(WinRegistry, NothingReachesTheRegistryBeforeClose) {
  const registry::KeyPath path = TestKey("staged");
  auto store = registry::OpenUserRegistry();
  auto writer = store->OpenKey(path, true);
  writer->WriteInteger("Loop", 1);
  EXPECT_EQ(store->OpenKey(path, false), nullptr);
  writer->CloseKey();
  auto reader = store->OpenKey(path, false);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->ReadInteger("Loop"), 1);
}

TEST(WinRegistry, EmptyNamesAreSkipped) {
  registry::KeyPath path = TestKey("empty");
  auto store = registry::OpenUserRegistry();
  auto key = store->OpenKey(path, true);
  key->WriteInteger("Mute", 0);
  key->CloseKey();
  path.insert(path.begin() + 1, "");
  path.push_back("");
  auto again = store->OpenKey(path, false);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->ReadInteger("Mute"), 0);
}

}  // namespace
