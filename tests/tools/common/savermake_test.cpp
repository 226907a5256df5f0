// The text conversion both authoring front ends share: what GBK holds, what
// stands in for what it lacks, and what is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/shell/codepage.h"
#include "tools/common/cli.h"
#include "tools/common/savermake.h"

namespace tools {
namespace {

TEST(AnsiText, LettersWithMarksGbkLacksAreWrittenAsTheirPlainLetter) {
  struct Case {
    const char* text;
    const char* written;  // "" when the text is refused
    const char* warning;  // part of the one warning, "" when none
  };
  const Case cases[] = {
      {"Noël 2026", "Noel 2026", "'ë', written 'e': \"Noel 2026\""},
      {"São Paulo", "Sao Paulo", "'ã', written 'a'"},
      {"Ångström", "Angstrom", "'Å', written 'A', 'ö', written 'o'"},
      // GBK's own pinyin letters stay as they are, beside ones it lacks.
      {"Dvořák", "Dvorák", "'ř', written 'r'"},
      {"café lǜ", "café lǜ", ""},
      // Vietnamese: two marks on one letter.
      {"Phở", "Pho", "'ở', written 'o'"},
      // A symbol's stand-in and a plain letter in one text.
      {"© Noël", "(C) Noel", "'©', written '(C)', 'ë', written 'e'"},
      // Letters with no plain letter under them stay refused.
      {"Łódź", "", "'Ł' (U+0141) cannot be written in GBK"},
      {"Ærø", "", "'Æ' (U+00C6) cannot be written in GBK"},
      {"Straße", "", "'ß' (U+00DF) cannot be written in GBK"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> warnings;
    if (*c.written == '\0') {
      try {
        ToAnsi(c.text, "--title", &warnings);
        ADD_FAILURE() << c.text << " was taken";
      } catch (const UsageError& e) {
        EXPECT_NE(std::string(e.what()).find(c.warning), std::string::npos) << c.text << ": " << e.what();
      }
      continue;
    }
    EXPECT_EQ(ToAnsi(c.text, "--title", &warnings), *shell::Utf8ToAnsi(c.written)) << c.text;
    if (*c.warning == '\0') {
      EXPECT_TRUE(warnings.empty()) << c.text;
      EXPECT_TRUE(AnsiFlaws(c.text).empty()) << c.text;
      continue;
    }
    ASSERT_EQ(warnings.size(), 1u) << c.text;
    EXPECT_NE(warnings[0].find(std::string("--title: GBK lacks ") + c.warning), std::string::npos)
        << c.text << ": " << warnings[0];
  }
}

// The maker marks each flaw in the field and names its stand-in under it.
TEST(AnsiText, FlawsGiveEachLetterItsPlainLetter) {
  const std::vector<AnsiFlaw> flaws = AnsiFlaws("Noël Øre");
  ASSERT_EQ(flaws.size(), 2u);
  EXPECT_EQ(flaws[0].Offset, 2u);
  EXPECT_EQ(flaws[0].Length, 2u);
  EXPECT_EQ(flaws[0].Character, "ë");
  EXPECT_EQ(flaws[0].StandIn, "e");
  EXPECT_EQ(flaws[1].Character, "Ø");
  EXPECT_EQ(flaws[1].StandIn, "");
  EXPECT_EQ(flaws[1].CodePoint, 0xD8u);
}

}  // namespace
}  // namespace tools
