#pragma once
// Standard base64 (RFC 4648, with padding) of raw bytes, read strictly, at
// compile time as well as at run time, so a key written into the build is
// checked before the program exists: the "+" and "/" alphabet, whole groups
// of four, "=" only as the last one or two characters of the text, and the
// unused bits of the last group zero. Such text is exactly what
// base64_encode makes of its bytes; every other text is refused, whatever
// its length.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace base {

std::string base64_encode(std::string_view bytes);
std::string base64_encode(std::span<const std::uint8_t> bytes);

namespace base64_detail {

// The value of an alphabet character, or -1.
constexpr int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace base64_detail

// The number of bytes canonical text stands for; none for any other text.
constexpr std::optional<std::size_t> base64_length(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t pads = 0;
  if (!text.empty() && text.back() == '=') pads = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  for (std::size_t i = 0; i < text.size() - pads; ++i) {
    if (base64_detail::sextet(text[i]) < 0) return std::nullopt;
  }
  if (pads > 0) {
    // The bits past the last whole byte must be zero: 4 of them before "==",
    // 2 before "=".
    const int last = base64_detail::sextet(text[text.size() - pads - 1]);
    if ((pads == 2 ? last & 0x0f : last & 0x03) != 0) return std::nullopt;
  }
  return text.size() / 4 * 3 - pads;
}

// Decodes canonical text into `out`, which must have exactly the length it
// stands for; false (and `out` untouched) otherwise.
constexpr bool base64_decode(std::string_view text, std::span<std::uint8_t> out) {
  const std::optional<std::size_t> length = base64_length(text);
  if (!length || *length != out.size()) return false;
  std::size_t written = 0;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    std::uint32_t group = 0;
    int known = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const int value = base64_detail::sextet(text[i + j]);
      if (value < 0) break;  // padding, already checked to be in place
      group |= static_cast<std::uint32_t>(value) << (18 - 6 * j);
      ++known;
    }
    for (int k = 0; k < known - 1; ++k) out[written++] = static_cast<std::uint8_t>(group >> (16 - 8 * k));
  }
  return true;
}

// Canonical text of exactly N bytes, or none.
template <std::size_t N>
constexpr std::optional<std::array<std::uint8_t, N>> base64_decode_exact(std::string_view text) {
  std::array<std::uint8_t, N> out{};
  if (!base64_decode(text, out)) return std::nullopt;
  return out;
}

// The bytes of canonical text, of any length; none for any other text.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace base
