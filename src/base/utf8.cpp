/*
 * Validates and decodes UTF-8 with one shared decoder, so both functions accept exactly the same
 * input. The decoder moves the index only past a complete, well-formed code point, and it reads
 * its first byte unchecked, so the loops keep the index below the text's size.
 */
#include "base/utf8.hpp"

namespace base {
namespace {

// Decodes the code point that starts at `i` and moves `i` past it; false
// when the bytes there are not well-formed.
bool next_code_point(std::string_view text, std::size_t& i, char32_t& out) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) {
    out = lead;
    ++i;
    return true;
  }
  std::size_t length = 0;
  char32_t code = 0;
  char32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, least = 0x10000;
  } else {
    return false;
  }
  // Refuses a sequence cut off by the end of the text before its missing bytes are read.
  if (text.size() - i < length) return false;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return false;
    code = (code << 6) | (next & 0x3F);
  }
  // The bytes C0 80 assemble to 0, below the least value 0x80 for two bytes, so this overlong form
  // is refused; ED A0 80 gives 0xD800, a surrogate.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
  out = code;
  i += length;
  return true;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  char32_t code = 0;
  while (i < text.size())
    if (!next_code_point(text, i, code)) return false;
  return true;
}

std::optional<std::u32string> decode_utf8(std::string_view text) {
  std::u32string out;
  std::size_t i = 0;
  char32_t code = 0;
  while (i < text.size()) {
    if (!next_code_point(text, i, code)) return std::nullopt;
    out.push_back(code);
  }
  return out;
}

}  // namespace base
