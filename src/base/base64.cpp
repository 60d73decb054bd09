#include "base/base64.hpp"

#include <cstdint>

namespace base {

std::string base64_encode(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  const auto at = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])); };
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t n = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
    text.push_back(kAlphabet[n >> 18 & 63]);
    text.push_back(kAlphabet[n >> 12 & 63]);
    text.push_back(kAlphabet[n >> 6 & 63]);
    text.push_back(kAlphabet[n & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    const std::uint32_t n = at(i) << 16 | (rest == 2 ? at(i + 1) << 8 : 0);
    text.push_back(kAlphabet[n >> 18 & 63]);
    text.push_back(kAlphabet[n >> 12 & 63]);
    text.push_back(rest == 2 ? kAlphabet[n >> 6 & 63] : '=');
    text.push_back('=');
  }
  return text;
}

}  // namespace base
