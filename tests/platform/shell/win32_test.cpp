// The shell on Windows: files by the system's handles, the system folders,
// and code page 936 through the system's tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/shell/codepage.h"
#include "platform/shell/dirs.h"
#include "platform/shell/files.h"

namespace {

struct CodepageCase {
  std::string ansi;
  std::string utf8;
};

// GBK bytes and what they read as; a bad byte is one U+FFFD each.
const CodepageCase kCodepageCases[] = {
    {"plain", "plain"},
    {"\xB4\xBA\xCC\xEC\xB5\xC4\xBB\xA8", "春天的花"},
    {"\xC6\xC1\xC4\xBB\xB1\xA3\xBB\xA4", "屏幕保护"},
    {std::string("a\xFF"
                 "b",
                 3),
     "a\xEF\xBF\xBD"
     "b"},
    {"\xB4", "\xEF\xBF\xBD"},  // a lead byte at the end
};

TEST(WinCodepage, ReadsPackageTexts) {
  for (const CodepageCase& c : kCodepageCases) {
    EXPECT_EQ(shell::AnsiToUtf8(c.ansi), c.utf8) << c.utf8;
    // A case is valid when its expected text has no U+FFFD. Only those go back to the original
    // bytes, because a replacement character cannot recover the bad byte it stood for.
    const bool valid = c.utf8.find("\xEF\xBF\xBD") == std::string::npos;
    EXPECT_EQ(shell::IsValidAnsi(c.ansi), valid) << c.utf8;
    if (valid) {
      EXPECT_EQ(shell::Utf8ToAnsi(c.utf8), c.ansi) << c.utf8;
    }
  }
}

TEST(WinCodepage, RefusesWhatGbkCannotHold) {
  EXPECT_EQ(shell::Utf8ToAnsi("\xF0\x9F\x98\x80"), std::nullopt);  // an emoji
  // 0xC3 starts a two-byte sequence, but 0x28 is not a continuation byte.
  EXPECT_EQ(shell::Utf8ToAnsi("\xC3\x28"), std::nullopt);          // not UTF-8
}

TEST(WinFiles, WriteThenReadAtOffsets) {
  const std::string path = shell::TempDirectory() + "slidesaver-files-test.bin";
  {
    shell::File out = shell::File::CreateNoFollow(path);
    out.Write("0123456789", 10);
    out.Write("abc", 3);
    out.Close();
  }
  shell::File in = shell::File::OpenRead(path);
  EXPECT_EQ(in.Size(), 13);
  char buffer[4] = {};
  // Offset 9 reads across both writes: "9" from the first and "abc" from the second, making 13
  // bytes in all.
  in.ReadAt(9, buffer, 4);
  EXPECT_EQ(std::string(buffer, 4), "9abc");
  // Offset 11 plus 4 bytes needs 15, past the 13 in the file, so the read throws.
  EXPECT_THROW(in.ReadAt(11, buffer, 4), shell::FileError);
  in.Close();
  {
    shell::File append = shell::File::OpenAppend(path);
    // The block's end destroys append before the size is read again; the size grows from 13 to 14.
    append.Write("!", 1);
  }
  EXPECT_EQ(shell::File::OpenRead(path).Size(), 14);
  EXPECT_TRUE(shell::RemoveFile(path));
  // Removing a file that is already gone still returns true.
  EXPECT_TRUE(shell::RemoveFile(path));  // a missing file is no error
  EXPECT_THROW(shell::File::OpenRead(path), shell::FileError);
}

TEST(WinFiles, RefusesADirectory) {
  EXPECT_THROW(shell::File::OpenRead(shell::TempDirectory()), shell::FileError);
}

TEST(WinDirs, TheSystemsPlaces) {
  const std::string temp = shell::TempDirectory();
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), '\\');
  const std::string windows = shell::WindowsDirectory();
  // MakeDirectories succeeds on an existing directory and creates both missing levels a and b for
  // the path below.
  EXPECT_TRUE(shell::MakeDirectories(windows, 0700));  // exists already
  const std::string made = temp + "slidesaver-dirs-test\\a\\b";
  EXPECT_TRUE(shell::MakeDirectories(made, 0700));
  shell::File probe = shell::File::CreateNoFollow(made + "\\probe");
  probe.Close();
  EXPECT_TRUE(shell::RemoveFile(made + "\\probe"));
  const std::string self = shell::ExecutablePath();
  EXPECT_EQ(self.substr(self.size() - 4), ".exe");
  // Reading the running program's own file shows OpenRead can open an executable that is in use.
  EXPECT_EQ(shell::File::OpenRead(self).Size() > 0, true);
  EXPECT_NE(shell::LogFilePath().find("errors.log"), std::string::npos);
}

}  // namespace
