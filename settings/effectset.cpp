/*
 * Converts between the panel's effect check list and a byte string holding one byte per checked
 * effect number.
 */
#include "settings/effectset.h"

#include <algorithm>

namespace slidesaver {

std::string EncodeEffectSet(std::span<const bool> checks) {
  std::string set;
  for (std::size_t i = 0; i < checks.size(); ++i) {
    // Index i becomes byte i + 1, so index 0 is effect 1 and byte 0 never occurs.
    if (checks[i]) set.push_back(static_cast<char>(static_cast<unsigned char>(i + 1)));
  }
  return set;
}

void DecodeEffectSet(std::string_view effectSet, std::span<bool> checks) {
  std::fill(checks.begin(), checks.end(), false);
  for (const char c : effectSet) {
    const std::size_t b = static_cast<unsigned char>(c);
    // A byte of 103 against the panel's 102 items checks nothing.
    if (b >= 1 && b <= checks.size()) checks[b - 1] = true;
  }
}

}  // namespace slidesaver
