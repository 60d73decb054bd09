#pragma once
// Lower-case hexadecimal text of bytes: two digits a byte, high digit first.
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace base {

std::string hex_lower(std::span<const std::uint8_t> bytes);
std::string hex_lower_16(const std::array<std::uint8_t, 16>& bytes);
std::string hex_lower_32(const std::array<std::uint8_t, 32>& bytes);

}  // namespace base
