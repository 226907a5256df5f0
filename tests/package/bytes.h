// Little-endian fields in a byte buffer, as the package stores them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace slidesaver::testing {

using Bytes = std::vector<std::uint8_t>;

inline void PutI32(Bytes& b, std::size_t at, std::int32_t v) {
  for (int i = 0; i < 4; ++i)
    b.at(at + i) = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
}

inline std::int32_t GetI32(const Bytes& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(b.at(at + i)) << (8 * i);
  return static_cast<std::int32_t>(v);
}

}  // namespace slidesaver::testing
