// The effect set as the panel shows it: a byte string of effect numbers
// against the check list of effects 1..102.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace slidesaver {

// The panel lists effects 1..102; 103..108 only ever come from a package's
// set or the engine's random pick.
inline constexpr int kPanelEffects = 102;

// The checked items as effect numbers (index + 1), ascending.
std::string EncodeEffectSet(std::span<const bool> checks);
// Unchecks everything, then checks item b - 1 for every byte b of the set;
// bytes without an item (0, above the item count) check nothing.
void DecodeEffectSet(std::string_view effectSet, std::span<bool> checks);

}  // namespace slidesaver
