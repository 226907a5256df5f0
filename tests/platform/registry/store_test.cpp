// The rules both stores keep, run against each: typed values that come back
// byte for byte, keys by path, creation with parents, and nothing stored
// before a key is closed. The file store is reopened from disk for every
// look, so what it finds was written out and parsed back.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry/null/nullregistry.h"
#include "platform/registry/regfile/regfile.h"
#include "tests/platform/registry/sandbox.h"

namespace registry::testing {
namespace {

enum class Backend { Memory, File };

const KeyPath kCats = {"Software", "Vistaloom", "Cats"};

// For the file backend, each call to Store replaces file_. That destroys the previous
// RegFileRegistry while keys opened from it may still be in use.
class StoreTest : public ::testing::TestWithParam<Backend> {
 protected:
  // The store as it is now; for the file store a fresh object that knows
  // nothing but the file's name.
  Registry& Store() {
    if (GetParam() == Backend::Memory) return memory_;
    file_ = std::make_unique<RegFileRegistry>(sandbox_.Path("config/slidesaver/user.reg"));
    return *file_;
  }

  std::unique_ptr<RegistryKey> Open(const KeyPath& path, bool create = false) {
    return Store().OpenKey(path, create);
  }

  void Write(const KeyPath& path, const std::string& name, const std::string& value) {
    auto key = Open(path, true);
    key->WriteString(name, value);
    key->CloseKey();
  }

  void Write(const KeyPath& path, const std::string& name, std::int32_t value) {
    auto key = Open(path, true);
    key->WriteInteger(name, value);
    key->CloseKey();
  }

  Sandbox sandbox_;
  NullRegistry memory_;
  std::unique_ptr<RegFileRegistry> file_;
};

std::string Byte(int b) { return std::string(1, static_cast<char>(b)); }

TEST_P(StoreTest, ValuesComeBackByteForByte) {
  // The strings test each byte value alone and between 'a' and 'z', all 256 bytes in both orders,
  // and names with quotes, backslashes, no text at all and non-ASCII bytes. The integers include
  // both extremes of int32_t.
  std::vector<std::pair<std::string, std::string>> strings = {
      {"empty", ""},
      {"syntax", "\"quoted\" \\back\\slashes\\ [brackets] ; = @"},
      {"", "the unnamed value"},
      {"\"odd\\ name\"", "its value"},
      {"\xc3\xc0\xc5\xae \x01\xff", "a name of bytes"},
  };
  std::string every, reversed;
  for (int b = 0; b <= 255; ++b) {
    strings.emplace_back("byte " + std::to_string(b), Byte(b));
    strings.emplace_back("between " + std::to_string(b), "a" + Byte(b) + "z");
    every += Byte(b);
    // Inserting each byte at the front builds the bytes from 255 down to 0.
    reversed.insert(reversed.begin(), static_cast<char>(b));
  }
  strings.emplace_back("every byte", every);
  strings.emplace_back("every byte reversed", reversed);
  const std::vector<std::pair<std::string, std::int32_t>> integers = {
      {"zero", 0},
      {"Seconds", 30},
      {"minus one", -1},
      {"min", std::numeric_limits<std::int32_t>::min()},
      {"max", std::numeric_limits<std::int32_t>::max()},
  };

  auto key = Open(kCats, true);
  for (const auto& [name, value] : strings) key->WriteString(name, value);
  for (const auto& [name, value] : integers) key->WriteInteger(name, value);
  key->CloseKey();

  // For the file store, this reopens from disk, so every value below was formatted and parsed
  // back.
  key = Open(kCats);
  ASSERT_NE(key, nullptr);
  for (const auto& [name, value] : strings) {
    ASSERT_TRUE(key->ValueExists(name)) << name;
    EXPECT_EQ(key->ReadString(name), value) << name;
  }
  for (const auto& [name, value] : integers) EXPECT_EQ(key->ReadInteger(name), value) << name;
}

TEST_P(StoreTest, OpeningWithoutCreateFindsOnlyKeysThatExist) {
  EXPECT_EQ(Open(kCats), nullptr);
  // The second miss shows that the first lookup did not create the key.
  EXPECT_EQ(Open(kCats), nullptr) << "looking must not have made the key";

  auto made = Open(kCats, true);
  ASSERT_NE(made, nullptr);
  made->CloseKey();

  // Creating kCats also made its parents, and the empty path is the root that always exists. A
  // sibling, a child, and a top-level key named like the middle part must not exist.
  const struct {
    KeyPath path;
    bool exists;
  } cases[] = {
      {kCats, true},
      {{"Software", "Vistaloom"}, true},
      {{"Software"}, true},
      {{}, true},
      {{"Software", "Vistaloom", "Dogs"}, false},
      {{"Software", "Vistaloom", "Cats", "Kittens"}, false},
      {{"Vistaloom"}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Open(c.path) != nullptr, c.exists) << KeyPathText(c.path);
  }
}

TEST_P(StoreTest, NothingIsStoredBeforeTheKeyIsClosed) {
  auto key = Open(kCats, true);
  key->WriteInteger("Seconds", 30);
  EXPECT_EQ(key->ReadInteger("Seconds"), 30) << "a key reads its own writes";
  // Before the close, another open finds no key at all, so even creating the key waits for the
  // close.
  EXPECT_EQ(Open(kCats), nullptr);
  key->CloseKey();
  auto again = Open(kCats);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->ReadInteger("Seconds"), 30);

  again->WriteInteger("Seconds", 5);
  // The new value stays unseen until the key is dropped. Dropping without CloseKey still stores
  // it.
  EXPECT_EQ(Open(kCats)->ReadInteger("Seconds"), 30);
  again.reset();  // dropped without CloseKey: still stored
  EXPECT_EQ(Open(kCats)->ReadInteger("Seconds"), 5);
}

TEST_P(StoreTest, WrongTypesAndMissingValuesAreRegistryErrorsOfTheValue) {
  Write(kCats, "Seconds", 30);
  Write(kCats, "Effect", std::string("\x01\x02"));
  const auto key = Open(kCats);
  // Each bad read must throw a RegistryError that is not a StoreError, with a message naming the
  // key. The last case shows that value names are case-sensitive.
  const struct {
    const char* what;
    std::function<void()> read;
  } cases[] = {
      {"a string read as an integer", [&] { key->ReadInteger("Effect"); }},
      {"an integer read as a string", [&] { key->ReadString("Seconds"); }},
      {"a missing integer", [&] { key->ReadInteger("Stretch"); }},
      {"a missing string", [&] { key->ReadString("Stretch"); }},
      {"a name differing in case", [&] { key->ReadInteger("seconds"); }},
  };
  for (const auto& c : cases) {
    try {
      c.read();
      ADD_FAILURE() << c.what << " did not throw";
    } catch (const StoreError& e) {
      ADD_FAILURE() << c.what << " blamed the whole store: " << e.what();
    } catch (const RegistryError& e) {
      EXPECT_NE(std::string(e.what()).find("Cats"), std::string::npos) << c.what << ": " << e.what();
    }
  }
  EXPECT_FALSE(key->ValueExists("Stretch"));

  // Writing a string over an integer replaces the value and its type.
  Write(kCats, "Seconds", std::string("now a string"));
  EXPECT_EQ(Open(kCats)->ReadString("Seconds"), "now a string");
}

TEST_P(StoreTest, ATitleIsOneKeyWhateverItsBytes) {
  // Each title stays a single path component, whatever backslashes, brackets, quotes or
  // escape-like text it holds. For example, titles[0] is A, a backslash, then B: it makes neither
  // a key "A" nor a key "A" with child "B".
  const std::vector<std::string> titles = {
      "A\\B", "\\", "A]B", "[A]", "\"quoted\"", "\xc3\xc0\xc5\xae", " spaced ", "x41", "A\\x5cB", "@", ";",
  };
  for (std::size_t i = 0; i < titles.size(); ++i) {
    Write({"Software", "Vistaloom", titles[i]}, "Seconds", static_cast<std::int32_t>(i));
  }
  for (std::size_t i = 0; i < titles.size(); ++i) {
    const auto key = Open({"Software", "Vistaloom", titles[i]});
    ASSERT_NE(key, nullptr) << titles[i];
    EXPECT_EQ(key->ReadInteger("Seconds"), static_cast<std::int32_t>(i)) << titles[i];
  }
  EXPECT_EQ(Open({"Software", "Vistaloom", "A"}), nullptr);
  EXPECT_EQ(Open({"Software", "Vistaloom", "A", "B"}), nullptr);
}

TEST_P(StoreTest, EmptyNamesInAPathAreSkipped) {
  // The trailing empty name is skipped, so the value lands in the parent key, and both paths below
  // reach it.
  Write({"Software", "Vistaloom", ""}, "Seconds", 7);
  const KeyPath paths[] = {{"Software", "Vistaloom"}, {"", "Software", "", "Vistaloom", ""}};
  for (const KeyPath& path : paths) {
    const auto key = Open(path);
    ASSERT_NE(key, nullptr) << KeyPathText(path);
    EXPECT_EQ(key->ReadInteger("Seconds"), 7);
  }
}

// Rewriting one value of kCats keeps its other value, the sibling key's value and the parent key's
// value.
TEST_P(StoreTest, WritingOneKeyKeepsEverythingElse) {
  Write(kCats, "Seconds", 30);
  Write(kCats, "Effect", std::string("\x05"));
  Write({"Software", "Vistaloom", "Dogs"}, "Seconds", 12);
  Write({"Software", "Vistaloom"}, "Shared", 1);

  Write(kCats, "Seconds", 31);

  EXPECT_EQ(Open(kCats)->ReadInteger("Seconds"), 31);
  EXPECT_EQ(Open(kCats)->ReadString("Effect"), "\x05");
  EXPECT_EQ(Open({"Software", "Vistaloom", "Dogs"})->ReadInteger("Seconds"), 12);
  EXPECT_EQ(Open({"Software", "Vistaloom"})->ReadInteger("Shared"), 1);
}

TEST_P(StoreTest, KeysNestAsDeepAsWindowsAllowsAndNoDeeper) {
  const KeyPath deepest(kMaxKeyDepth, "k");
  // A path of exactly kMaxKeyDepth components is accepted. Adding one more makes OpenKey with
  // create throw a RegistryError.
  Write(deepest, "Depth", static_cast<std::int32_t>(deepest.size()));
  EXPECT_EQ(Open(deepest)->ReadInteger("Depth"), static_cast<std::int32_t>(kMaxKeyDepth));

  KeyPath tooDeep = deepest;
  tooDeep.push_back("k");
  EXPECT_THROW(Open(tooDeep, true), RegistryError);
}

TEST_P(StoreTest, AClosedKeyTakesNoMoreWrites) {
  auto key = Open(kCats, true);
  key->CloseKey();
  // Writes after CloseKey throw, and a second close does nothing. The key itself exists, but it
  // never gets the value.
  EXPECT_THROW(key->WriteInteger("Seconds", 1), RegistryError);
  key->CloseKey();  // a second close does nothing
  EXPECT_FALSE(Open(kCats)->ValueExists("Seconds"));
}

// The instances are named Memory and File, so every test is reported once per store.
INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::Values(Backend::Memory, Backend::File),
                         [](const auto& info) { return info.param == Backend::Memory ? "Memory" : "File"; });

}  // namespace
}  // namespace registry::testing
