#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace base {

// Well-formed UTF-8: no stray or missing continuation bytes, no overlong
// forms, no surrogates, nothing past U+10FFFF.
bool is_valid_utf8(std::string_view text);

// The code points of well-formed UTF-8 as above; none for anything else.
std::optional<std::u32string> decode_utf8(std::string_view text);

}  // namespace base
