#pragma once
// Text of the protocols and files the program reads, where only ASCII has a
// case and only ASCII counts as white space: headers, digests, desktop
// entries, release fields.
#include <cstddef>
#include <string_view>

namespace base {

// Space, tab, line feed, carriage return, form feed and vertical tab.
constexpr bool ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// `text` without ASCII white space at either end.
constexpr std::string_view trim(std::string_view text) {
  while (!text.empty() && ascii_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && ascii_space(text.back())) text.remove_suffix(1);
  return text;
}

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The same text once ASCII letters are folded to one case; other bytes
// compare as they are.
constexpr bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

}  // namespace base
