/*
 * Looks up two digits for each byte, so leading zeros stay (0x0a gives "0a") and the text is
 * always twice as long as the input.
 */
#include "base/hex.hpp"

namespace base {

std::string hex_lower(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0f]);
  }
  return out;
}

std::string hex_lower_16(const std::array<std::uint8_t, 16>& bytes) { return hex_lower(bytes); }
std::string hex_lower_32(const std::array<std::uint8_t, 32>& bytes) { return hex_lower(bytes); }

}  // namespace base
