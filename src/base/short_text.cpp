#include "base/short_text.hpp"

namespace base {

std::string cut_text(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  std::size_t cut = max_bytes;
  // Never split a character: step back over UTF-8 continuation bytes.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "…";
}

std::string quoted_value(std::string_view value) {
  std::string shown;
  for (char c : value.substr(0, kQuotedValueBytes + 1)) shown += (c >= 0x20 && c < 0x7f && c != '"') ? c : '?';
  return cut_text(shown, kQuotedValueBytes);
}

}  // namespace base
