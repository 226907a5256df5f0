// Package texts in the ANSI code page (GBK) and back, on either system's
// converter.
#include <gtest/gtest.h>

#include <string>

#include "platform/shell/codepage.h"

namespace slidesaver::testing {
namespace {

TEST(CodePage, PackageTextsAreGbk) {
  struct Case {
    std::string ansi;
    std::string utf8;
  } cases[] = {
      {"", ""},
      {"Screen Saver", "Screen Saver"},
      {"\xce\xd2\xb5\xc4\xc6\xc1\xb1\xa3", "我的屏保"},
      {"\xb4\xba\xcc\xec abc", "春天 abc"},
      {"\x80", "€"},  // code page 936's euro sign
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shell::AnsiToUtf8(c.ansi), c.utf8);
    EXPECT_EQ(shell::Utf8ToAnsi(c.utf8), c.ansi);
    EXPECT_TRUE(shell::IsValidAnsi(c.ansi));
  }
}

TEST(CodePage, BadBytesShowAsReplacementAndUnsayableTextIsRefused) {
  EXPECT_EQ(shell::AnsiToUtf8("a\xff"
                              "b"),
            "a\xef\xbf\xbd"
            "b");
  EXPECT_EQ(shell::AnsiToUtf8("ab\xce"), "ab\xef\xbf\xbd");  // cut in the middle of a character
  EXPECT_FALSE(shell::IsValidAnsi("ab\xce"));
  EXPECT_FALSE(shell::Utf8ToAnsi("smile \xf0\x9f\x98\x80"));
  EXPECT_FALSE(shell::Utf8ToAnsi("\xff not utf-8"));
  const std::string longText(100000, 'x');
  EXPECT_EQ(shell::AnsiToUtf8(longText), longText);
}

}  // namespace
}  // namespace slidesaver::testing
