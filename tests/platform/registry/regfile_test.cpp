// The .reg file store: the text it writes, what it accepts from a person's
// editor, what it refuses and how it says so, and that no failure costs the
// settings already stored.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/regfile/regfile.h"
#include "platform/registry/regfile/regtext.h"
#include "tests/platform/registry/sandbox.h"

namespace registry::testing {
namespace {

const KeyPath kCats = {"Software", "Vistaloom", "Cats"};

// Each Open builds a new RegFileRegistry from the path alone, so nothing is kept in memory between
// calls and every read comes from the file on disk.
class RegFileTest : public ::testing::Test {
 protected:
  // The store sits two directory levels below the sandbox root, so the tests can check that both
  // levels are made and what modes they get.
  std::string Dir() const { return sandbox_.Path("config/slidesaver"); }
  std::string File() const { return Dir() + "/user.reg"; }
  std::unique_ptr<RegistryKey> Open(const KeyPath& path, bool create = false) {
    // The temporary RegFileRegistry is destroyed at the end of this statement, while the key it
    // returned lives on.
    return RegFileRegistry(File()).OpenKey(path, create);
  }
  void Write(const KeyPath& path, const std::string& name, const std::string& value) {
    auto key = Open(path, true);
    key->WriteString(name, value);
    key->CloseKey();
  }
  static unsigned Mode(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // Only the permission bits are compared, including setuid, setgid and sticky, not the file
    // type bits.
    return st.st_mode & 07777;
  }

  Sandbox sandbox_;
};

// The message of the StoreError that f throws, or nullopt (with a failure)
// when it throws nothing or something else.
std::optional<std::string> StoreErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const StoreError& e) {
    return std::string(e.what());
  } catch (const std::exception& e) {
    ADD_FAILURE() << "not a StoreError: " << e.what();
    return std::nullopt;
  }
  ADD_FAILURE() << "no StoreError";
  return std::nullopt;
}

TEST_F(RegFileTest, WritesRegeditText) {
  auto cats = Open(kCats, true);
  cats->WriteInteger("Seconds", 30);
  cats->WriteString("Effect", "\x01\x02");
  cats->WriteString("Name", "say \"hi\" \\ \xc3\x7f~");
  cats->CloseKey();
  auto slashed = Open({"Software", "Vistaloom", "A\\B"}, true);
  slashed->WriteInteger("", -1);
  slashed->CloseKey();
  Open({"Software", "Empty"}, true)->CloseKey();

  // The expected text pins down the format. Sections come in sorted key order, and values come
  // sorted by name. The unnamed value is written as @, and integers as eight lower-case hex digits
  // (30 as 0000001e, -1 as ffffffff). A key name holding a backslash is quoted with the backslash
  // doubled, and bytes that are not text become \xNN. Even a key with no values gets its own
  // section.
  EXPECT_EQ(ReadBytes(File()),
            "REGEDIT4\n"
            "; encoding: UTF-8. Names and strings are the saver's GBK text shown as UTF-8;\n"
            "; \\xNN is a byte that is not text, \\\\ a backslash, \\\" a quote.\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\Empty]\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\Vistaloom\\\"A\\\\B\"]\n"
            "@=dword:ffffffff\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\Vistaloom\\Cats]\n"
            "\"Effect\"=\"\\x01\\x02\"\n"
            "\"Name\"=\"say \\\"hi\\\" \\\\ \\xc3\\x7f~\"\n"
            "\"Seconds\"=dword:0000001e\n"
            "\n");
}

TEST_F(RegFileTest, TextInTheCodePageIsWrittenAsUtf8AndReadBackAsTheSameBytes) {
  struct Case {
    const char* what;
    std::string bytes;    // a saver's title (the key) and a value, in GBK
    std::string written;  // how the value's text stands in the file
  };
  // Each case writes the same bytes as key name, value name and value. It then checks how the
  // value stands in the file and that reading it back gives the original bytes. The trail-byte
  // case matters because that backslash belongs to a two-byte character and must not be taken as
  // an escape.
  const Case cases[] = {
      {"Chinese", "\xce\xd2\xb5\xc4\xbc\xd9\xc6\xda\xd5\xd5\xc6\xac", "我的假期照片"},
      {"a trail byte that is a backslash", "\x95\x5c", "\xe6\x98\x9e"},
      {"bytes that are not text", "A\x80\xff\x81\x01", "A\\x80\\xff\\x81\\x01"},
      {"a lead byte at the end", "\xce\xd2\xce", "我\\xce"},
      {"ASCII and syntax", "say \"hi\" \\", "say \\\"hi\\\" \\\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removing the file makes every case start from an empty store, so the search below can only
    // match this case's value.
    std::filesystem::remove(File());
    auto key = Open({"Software", "Vistaloom", c.bytes}, true);
    key->WriteString(c.bytes, c.bytes);
    key->CloseKey();
    const std::string text = ReadBytes(File());
    EXPECT_NE(text.find("=\"" + c.written + "\"\n"), std::string::npos) << text;
    if (std::string(c.what) == "Chinese") {
      EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Vistaloom\\我的假期照片]\n"), std::string::npos)
          << text;
      // The search starts at the first '[' because the header comment itself contains the text
      // \xNN. After that point, no escape may appear for this case.
      EXPECT_EQ(text.find("\\x", text.find('[')), std::string::npos) << text;
    }
    auto again = Open({"Software", "Vistaloom", c.bytes}, false);
    ASSERT_NE(again, nullptr) << text;
    EXPECT_EQ(again->ReadString(c.bytes), c.bytes);
  }
  // Written before the encoding line: every byte outside ASCII escaped, and
  // raw bytes (a person's edit) taken as they are.
  const KeyNode old =
      ParseRegText("REGEDIT4\n\n[HKEY_CURRENT_USER\\\"\\xce\\xd2\"]\n\"T\"=\"\\xce\\xd2\xc4\"\n", "user.reg");
  // Without the encoding line, \xNN escapes and raw bytes are both taken as bytes as they stand.
  // The value here is therefore the two escaped bytes followed by the one raw byte.
  ASSERT_NE(old.Find({"\xce\xd2"}), nullptr);
  EXPECT_EQ(old.Find({"\xce\xd2"})->values.at("T"), Value(std::string("\xce\xd2\xc4")));
  // With it, text a person typed that GBK cannot hold is an error naming its line.
  const std::string utf8 =
      "REGEDIT4\n; Encoding: utf-8\n[HKEY_CURRENT_USER\\A]\n\"T\"=\"\xf0\x9f\x98\x80\"\n";
  try {
    ParseRegText(utf8, "user.reg");
    ADD_FAILURE() << "an emoji went into GBK";
  } catch (const StoreError& e) {
    EXPECT_NE(std::string(e.what()).find("line 4"), std::string::npos) << e.what();
  }
}

// Opening without create on a missing file returns null for kCats but a key for the empty path,
// the root. Neither call makes the file or its directories.
TEST_F(RegFileTest, ReadingAMissingStoreMakesNothing) {
  EXPECT_EQ(Open(kCats), nullptr);
  const auto root = Open({});
  ASSERT_NE(root, nullptr) << "HKEY_CURRENT_USER itself always exists";
  EXPECT_FALSE(root->ValueExists("Seconds"));
  EXPECT_FALSE(std::filesystem::exists(sandbox_.Path("config")));
}

// The write makes both directory levels 0700 and the file 0600. Afterwards the lock file
// user.reg.lock stays beside the store, but no temporary file does.
TEST_F(RegFileTest, TheFileAndItsDirectoriesArePrivate) {
  Write(kCats, "Effect", "x");
  EXPECT_EQ(Mode(sandbox_.Path("config")), 0700u);
  EXPECT_EQ(Mode(Dir()), 0700u);
  EXPECT_EQ(Mode(File()), 0600u);
  EXPECT_EQ(Listing(Dir()), (std::vector<std::string>{"user.reg", "user.reg.lock"}))
      << "no temporary file left";
}

TEST_F(RegFileTest, AcceptsWhatAPersonMightWrite) {
  KeyNode expected;
  expected.Create(kCats).values = {{"Effect", std::string("ab")}, {"Seconds", std::int32_t{30}}};
  const std::string header = "[HKEY_CURRENT_USER\\Software\\Vistaloom\\Cats]\n";
  const std::string top = "REGEDIT4\n" + header;
  // Each variant must parse into exactly the expected tree. A commented-out value must be ignored.
  // In the repeated section, the later Effect replaces the earlier one while Seconds from the
  // first copy stays.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"as written", "REGEDIT4\n\n" + header + "\"Effect\"=\"ab\"\n\"Seconds\"=dword:0000001e\n\n"},
      {"CR LF line ends",
       "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Vistaloom\\Cats]\r\n\"Effect\"=\"ab\"\r\n"
       "\"Seconds\"=dword:0000001e\r\n"},
      {"no newline at the end", top + "\"Effect\"=\"ab\"\n\"Seconds\"=dword:1e"},
      {"comments and blank lines",
       "; my saver\n\nREGEDIT4\n\n\n; cats\n" + header +
           "\n\"Effect\"=\"ab\"\n;\"Seconds\"=dword:00000001\n\n\"Seconds\"=dword:0000001e\n\n\n"},
      {"short and upper-case hex", top + "\"Effect\"=\"ab\"\n\"Seconds\"=DWORD:1E\n"},
      {"blanks around = and the line",
       "REGEDIT4 \n  " + header + "\t\"Effect\" = \"ab\"\t\n  \"Seconds\"\t=dword:1e  \n"},
      {"lower-case root and quoted key names",
       "REGEDIT4\n[hkey_current_user\\\"Software\"\\Vistaloom\\\"C\\x61ts\"]\n\"Effect\"=\"ab\"\n"
       "\"Seconds\"=dword:1e\n"},
      {"escapes in either case", top + "\"Eff\\x65ct\"=\"\\x61\\X62\"\n\"Seconds\"=dword:1e\n"},
      {"a section repeated, the later value wins",
       top + "\"Effect\"=\"zz\"\n\"Seconds\"=dword:1e\n" + header + "\"Effect\"=\"ab\"\n"},
  };
  for (const auto& c : cases) {
    // A StoreError becomes a failure naming the case, so the remaining cases still run.
    try {
      EXPECT_EQ(ParseRegText(c.text, "user.reg"), expected) << c.what;
    } catch (const StoreError& e) {
      ADD_FAILURE() << c.what << ": " << e.what();
    }
  }

  // Both an empty file and a bare header parse to an empty tree.
  EXPECT_EQ(ParseRegText("", "user.reg"), KeyNode()) << "an empty file";
  EXPECT_EQ(ParseRegText("REGEDIT4\n", "user.reg"), KeyNode());
  // This text has no encoding line, so raw non-ASCII bytes and a tab inside quotes are kept
  // exactly as they are.
  const KeyNode raw = ParseRegText(top + "\"Effect\"=\"\xc3\xc0\t\"\n", "user.reg");
  EXPECT_EQ(raw.Find(kCats)->values.at("Effect"), Value(std::string("\xc3\xc0\t"))) << "raw bytes in quotes";
}

TEST_F(RegFileTest, AFileThatDoesNotParseNamesItsLineAndIsNeverWritten) {
  const std::string start = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n";  // lines 1 to 3
  std::string deep = "[HKEY_CURRENT_USER";
  // The loop runs kMaxKeyDepth + 1 times, giving a header path one level deeper than allowed.
  for (std::size_t i = 0; i <= kMaxKeyDepth; ++i) deep += "\\k";
  const struct {
    std::string text;
    int line;
  } cases[] = {
      {"REGEDIT5\n", 1},
      {"Windows Registry Editor Version 5.00\n", 1},
      {"\n; note\nREGEDIT4\n\n\"A\"=dword:1\n", 5},
      {start + "\"A\"=dword:123456789\n", 4},
      {start + "\"A\"=dword:\n", 4},
      {start + "\"A\"=dword:12g\n", 4},
      {start + "\"A\"=hex:01\n", 4},
      {start + "\"A\"=-\n", 4},
      {start + "\"A\"dword:1\n", 4},
      {start + "A=dword:1\n", 4},
      {start + "\"A\"=\"x\" more\n", 4},
      {start + "\"A\"=\"ok\"\n\"B\"=\"bad \\q escape\"\n", 5},
      {start + "\"A\"=\"\\x4\"\n", 4},
      {start + "\"A\"=\"\\x\"\n", 4},
      {start + "\"A\"=\"\\", 4},
      {"REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\S]\r\n\"A\"=dword:1\r\n\"B\"=\"open\r\n", 5},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software]\n", 2},
      {"REGEDIT4\n[-HKEY_CURRENT_USER\\Software]\n", 2},
      {"REGEDIT4\n[HKEY_CURRENT_USERX]\n", 2},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\a\\\\b]\n", 2},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\a\\\"\"]\n", 2},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\a]x\n", 2},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\a\n", 2},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\\"a\"b]\n", 2},
      {"REGEDIT4\n\n" + deep + "]\n", 3},
      {std::string("REGEDIT4\n\x00\x01\xff\n", 13), 2},
  };
  for (const auto& c : cases) {
    WriteBytes(File(), c.text);
    const std::string where = File() + ", line " + std::to_string(c.line) + ":";
    // A plain open and an open with create must both fail with the same line, and neither may
    // rewrite the file.
    for (const bool create : {false, true}) {
      const auto message = StoreErrorOf([&] { Open(kCats, create); });
      if (message) {
        // The message must begin with "<path>, line N:", not merely contain it.
        EXPECT_EQ(message->find(where), 0u) << *message << "\nfor: " << c.text;
      }
    }
    EXPECT_EQ(ReadBytes(File()), c.text);
  }
  // Every open failed before taking the lock, so no lock file was ever made beside the store.
  EXPECT_EQ(Listing(Dir()), std::vector<std::string>{"user.reg"}) << "not even a lock file";
}

TEST_F(RegFileTest, AFileBrokenWhileAKeyIsOpenIsNotOverwritten) {
  Write(kCats, "Effect", "old");
  const std::string broken = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\n\"Effect\"=\"mine\"\n";

  auto key = Open(kCats);
  key->WriteString("Effect", "new");
  WriteBytes(File(), broken);
  const auto message = StoreErrorOf([&] { key->CloseKey(); });
  if (message) {
    EXPECT_NE(message->find(File() + ", line 2:"), std::string::npos) << *message;
  }
  EXPECT_EQ(ReadBytes(File()), broken);
}

TEST_F(RegFileTest, AKeyDroppedOverABrokenFileLeavesIt) {
  Write(kCats, "Effect", "old");
  const std::string broken = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\n";
  auto key = Open(kCats);
  key->WriteString("Effect", "new");
  WriteBytes(File(), broken);
  // Dropping the key without CloseKey still tries to store its change. Over a broken file, nothing
  // may be written, and no exception may leave the destructor.
  key.reset();
  EXPECT_EQ(ReadBytes(File()), broken);
}

TEST_F(RegFileTest, OversizedFilesAreNeitherReadNorWritten) {
  // The file is kMaxRegFileSize + 11 bytes, which is over the limit. Reading it fails with a
  // StoreError that names the file, and the file stays as it was.
  const std::string huge = "REGEDIT4\n;" + std::string(kMaxRegFileSize, '-') + "\n";
  WriteBytes(File(), huge);
  const auto message = StoreErrorOf([&] { Open(kCats); });
  if (message) {
    EXPECT_NE(message->find(File()), std::string::npos) << *message;
  }
  EXPECT_EQ(ReadBytes(File()), huge);

  std::filesystem::remove(File());
  Write(kCats, "Effect", "small");
  const std::string before = ReadBytes(File());
  auto key = Open(kCats);
  // A value of kMaxRegFileSize bytes pushes the formatted text past the limit. CloseKey throws,
  // and the small value stays readable.
  key->WriteString("Effect", std::string(kMaxRegFileSize, 'x'));
  EXPECT_THROW(key->CloseKey(), RegistryError);
  EXPECT_EQ(ReadBytes(File()), before);
  EXPECT_EQ(Open(kCats)->ReadString("Effect"), "small");
}

// Ways for the write of a new file to fail that hold for root too.
TEST_F(RegFileTest, AFailedWriteKeepsTheOldFile) {
  // Each case breaks writing just before CloseKey and mends it right after. The old file must
  // survive whole, with no temporary file left behind.
  const struct {
    const char* what;
    std::function<void(const std::string& dir)> breakWrites;
    std::function<void(const std::string& dir)> mend;
  } cases[] = {
      {"the file size limit (as on a full disk)",
       [](const std::string&) {
         ::signal(SIGXFSZ, SIG_IGN);
         // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
         // process. The 256-byte cap blocks writing the new file, which holds a 1000-byte value.
         rlimit limit{};
         ::getrlimit(RLIMIT_FSIZE, &limit);
         limit.rlim_cur = 256;
         ::setrlimit(RLIMIT_FSIZE, &limit);
       },
       [](const std::string&) {
         rlimit limit{};
         ::getrlimit(RLIMIT_FSIZE, &limit);
         // Setting the soft limit back to the hard limit removes the cap for the later cases and
         // checks.
         limit.rlim_cur = limit.rlim_max;
         ::setrlimit(RLIMIT_FSIZE, &limit);
         ::signal(SIGXFSZ, SIG_DFL);
       }},
      {"a directory where the lock file goes",
       [](const std::string& dir) {
         // A directory at the lock file's path means the lock file cannot be opened.
         std::filesystem::remove(dir + "/user.reg.lock");
         std::filesystem::create_directory(dir + "/user.reg.lock");
       },
       [](const std::string& dir) { std::filesystem::remove(dir + "/user.reg.lock"); }},
  };
  for (const auto& c : cases) {
    // The old file is written before the cap is set, so its 300-byte value is stored whole.
    Write(kCats, "Effect", std::string(300, 'o'));
    const std::string before = ReadBytes(File());
    auto key = Open(kCats);
    key->WriteString("Effect", std::string(1000, 'n'));

    c.breakWrites(Dir());
    std::string failure = "no error";
    try {
      // The only expected outcome is a RegistryError that is not a StoreError. Any other outcome
      // leaves text in failure.
      key->CloseKey();
    } catch (const StoreError& e) {
      failure = std::string("a StoreError: ") + e.what();
    } catch (const RegistryError&) {
      failure.clear();
    }
    c.mend(Dir());  // before any output: the size limit would swallow it

    EXPECT_EQ(failure, "") << c.what;
    EXPECT_EQ(ReadBytes(File()), before) << c.what;
    std::vector<std::string> left = Listing(Dir());
    // The lock file may or may not remain, so it is taken out before comparing. Besides it, only
    // user.reg may be left.
    std::erase(left, "user.reg.lock");
    EXPECT_EQ(left, std::vector<std::string>{"user.reg"}) << c.what << ": no temporary file left";
    EXPECT_EQ(Open(kCats)->ReadString("Effect"), std::string(300, 'o')) << c.what;
  }
}

TEST_F(RegFileTest, AReadOnlyDirectoryKeepsTheOldFile) {
  // Root ignores directory write permission, so the chmod below would not stop the write.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
  Write(kCats, "Effect", "old");
  auto key = Open(kCats);
  key->WriteString("Effect", "new");
  ::chmod(Dir().c_str(), 0500);
  // With the directory at 0500, nothing new can be made in it. The mode is restored before the
  // checks that follow.
  EXPECT_THROW(key->CloseKey(), RegistryError);
  ::chmod(Dir().c_str(), 0700);
  EXPECT_EQ(Open(kCats)->ReadString("Effect"), "old");
  // The lock file left by the earlier Write is still there, but nothing else was added.
  EXPECT_EQ(Listing(Dir()), (std::vector<std::string>{"user.reg", "user.reg.lock"}));
}

// Two threads, each with its own RegFileRegistry, write 20 values each to different keys in one
// file. All 40 values surviving shows that no close wrote over another's change.
TEST_F(RegFileTest, WritersAtTheSameTimeLoseNothing) {
  constexpr int kRounds = 20;
  auto writer = [this](const std::string& title) {
    for (int i = 0; i < kRounds; ++i) {
      auto key = RegFileRegistry(File()).OpenKey({"Software", "Vistaloom", title}, true);
      key->WriteInteger("n" + std::to_string(i), i);
      key->CloseKey();
    }
  };
  std::thread cats(writer, "Cats"), dogs(writer, "Dogs");
  cats.join();
  dogs.join();
  for (const char* title : {"Cats", "Dogs"}) {
    const auto key = Open({"Software", "Vistaloom", title});
    ASSERT_NE(key, nullptr) << title;
    for (int i = 0; i < kRounds; ++i) {
      EXPECT_TRUE(key->ValueExists("n" + std::to_string(i))) << title << " " << i;
    }
  }
}

// Any bytes at all either parse into a tree that is written and read back
// as the same tree, or end in a StoreError.
TEST(RegTextTest, AnyBytesParseOrFailCleanly) {
  // The sample holds awkward content: a quote, backslash and bracket in a value, an unnamed
  // integer, and a key name with a backslash, a bracket and a non-ASCII byte. The seed text made
  // from it must parse back to the same tree.
  KeyNode sample;
  KeyNode& cats = sample.Create(kCats);
  cats.values = {
      {"Seconds", std::int32_t{30}}, {"Effect", std::string("\x01\x02\"\\]")}, {"", std::int32_t{-1}}};
  sample.Create({"Software", "Vistaloom", "A\\B]\xc3"}).values["X"] = std::string();
  sample.Create({"Empty"});
  const std::string seed = FormatRegText(sample);
  ASSERT_EQ(ParseRegText(seed, "seed"), sample);

  // A fixed seed makes every run mutate the text the same way.
  std::mt19937 random(12345);
  auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  int parsed = 0, refused = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string text = seed;
    // One round in ten starts from the header plus up to 299 random bytes instead of the seed.
    if (round % 10 == 0) {
      text = "REGEDIT4\n";
      for (std::size_t n = below(300); n > 0; --n) text += static_cast<char>(below(256));
    }
    // Each round makes 1 to 4 edits. An edit replaces, inserts or deletes one byte, or inserts a
    // copy of up to 19 bytes taken from elsewhere in the text.
    for (std::size_t edits = 1 + below(4); edits > 0; --edits) {
      const std::size_t at = below(text.size());
      switch (below(4)) {
        case 0: text[at] = static_cast<char>(below(256)); break;
        case 1: text.insert(at, 1, static_cast<char>(below(256))); break;
        case 2: text.erase(at, 1); break;
        default: text.insert(at, text.substr(below(text.size()), below(20))); break;
      }
    }
    try {
      const KeyNode tree = ParseRegText(text, "fuzz");
      ++parsed;
      // A tree that parsed must come through formatting and parsing again unchanged.
      EXPECT_EQ(ParseRegText(FormatRegText(tree), "again"), tree) << text;
    } catch (const StoreError&) {
      ++refused;
    }
  }
  // Each outcome must happen more than 100 times in the 4000 rounds, so the mutations reach both
  // parsing and refusal.
  EXPECT_GT(parsed, 100);
  EXPECT_GT(refused, 100);
}

class UserPathTest : public ::testing::Test {
 protected:
  // Both variables are saved here and put back in TearDown. One that was unset is unset again
  // afterwards.
  void SetUp() override {
    for (const char* name : {"XDG_CONFIG_HOME", "HOME"}) {
      const char* value = std::getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  void TearDown() override {
    Set("XDG_CONFIG_HOME", saved_[0]);
    Set("HOME", saved_[1]);
  }
  static void Set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  std::vector<std::optional<std::string>> saved_;
};

TEST_F(UserPathTest, ConfigHomeThenHome) {
  const struct {
    std::optional<std::string> configHome, home;
    std::string expected;
  } cases[] = {
      {"/x/config", "/home/u", "/x/config/slidesaver/user.reg"},
      {"/x/config//", "/home/u", "/x/config/slidesaver/user.reg"},
      {"/", "/home/u", "/slidesaver/user.reg"},
      {"relative/config", "/home/u", "/home/u/.config/slidesaver/user.reg"},
      {"", "/home/u/", "/home/u/.config/slidesaver/user.reg"},
      {std::nullopt, "/home/u", "/home/u/.config/slidesaver/user.reg"},
  };
  for (const auto& c : cases) {
    Set("XDG_CONFIG_HOME", c.configHome);
    Set("HOME", c.home);
    EXPECT_EQ(UserRegistryPath(), c.expected) << c.configHome.value_or("(unset)");
  }
}

TEST_F(UserPathTest, TheUserRegistryIsThatFile) {
  Sandbox sandbox;
  Set("XDG_CONFIG_HOME", sandbox.Path("config"));
  // OpenUserRegistry writes to the file UserRegistryPath names. This is shown by reading the value
  // back through a RegFileRegistry built on the expected path.
  auto key = OpenUserRegistry()->OpenKey(kCats, true);
  key->WriteInteger("Seconds", 30);
  key->CloseKey();
  RegFileRegistry there(sandbox.Path("config/slidesaver/user.reg"));
  EXPECT_EQ(there.OpenKey(kCats, false)->ReadInteger("Seconds"), 30);
}

}  // namespace
}  // namespace registry::testing
