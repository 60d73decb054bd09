/*
 * Turns bytes into padded base64 and back at run time. The string_view overload does the encoding
 * and the span overload forwards to it; decoding relies on the constexpr functions of the header,
 * with base64_length sizing the string before it is filled.
 */
#include "base/base64.hpp"

#include <cstdint>

namespace base {

std::string base64_encode(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Filled with '=' up front, so the tail step writes only the characters that carry data: 4 bytes
  // make 8 characters, and the one byte left over sets two and leaves "==".
  std::string text((bytes.size() + 2) / 3 * 4, '=');
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  char* out = text.data();
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3, out += 4) {
    const std::uint32_t n = std::uint32_t{in[i]} << 16 | std::uint32_t{in[i + 1]} << 8 | in[i + 2];
    out[0] = kAlphabet[n >> 18 & 63];
    out[1] = kAlphabet[n >> 12 & 63];
    out[2] = kAlphabet[n >> 6 & 63];
    out[3] = kAlphabet[n & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    const std::uint32_t n = std::uint32_t{in[i]} << 16 | (rest == 2 ? std::uint32_t{in[i + 1]} << 8 : 0);
    out[0] = kAlphabet[n >> 18 & 63];
    out[1] = kAlphabet[n >> 12 & 63];
    if (rest == 2) out[2] = kAlphabet[n >> 6 & 63];
  }
  return text;
}

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  return base64_encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<std::string> base64_decode(std::string_view text) {
  const std::optional<std::size_t> length = base64_length(text);
  if (!length) return std::nullopt;
  std::string out(*length, '\0');
  if (!base64_decode(text, std::span(reinterpret_cast<std::uint8_t*>(out.data()), out.size()))) return std::nullopt;
  return out;
}

}  // namespace base
