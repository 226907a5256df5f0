// The effect-set codec between the stored byte string and the panel's
// check list.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "settings/effectset.h"

namespace slidesaver {
namespace {

TEST(EffectSet, EncodeListsCheckedItemsAscending) {
  std::array<bool, kPanelEffects> checks{};
  EXPECT_EQ(EncodeEffectSet(checks), "");
  checks[0] = checks[4] = checks[101] = true;
  EXPECT_EQ(EncodeEffectSet(checks), std::string("\x01\x05\x66", 3));
}

TEST(EffectSet, DecodeThenEncodeKeepsDistinctListedNumbersSorted) {
  struct Case {
    std::string set, roundTrip;
  };
  const Case cases[] = {
      {"", ""},
      {std::string("\x03\x01\x02", 3), std::string("\x01\x02\x03", 3)},
      {std::string("\x05\x05\x05", 3), "\x05"},
      {std::string("\x00\x66\x67\x6c\xff", 5), "\x66"},
  };
  for (const Case& c : cases) {
    std::array<bool, kPanelEffects> checks;
    checks.fill(true);  // decoding starts by unchecking everything
    DecodeEffectSet(c.set, checks);
    EXPECT_EQ(EncodeEffectSet(checks), c.roundTrip);
  }
}

}  // namespace
}  // namespace slidesaver
