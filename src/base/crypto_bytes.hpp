#pragma once
// The fixed-size byte strings the crypto answers in, and text seen as bytes.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace base {

using Bytes32 = std::array<std::uint8_t, 32>;
using Bytes64 = std::array<std::uint8_t, 64>;

inline std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace base
