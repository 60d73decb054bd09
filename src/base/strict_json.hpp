#pragma once
// A JSON reader for everything that comes from outside (call messages and
// stored records): refuses duplicate keys and trailing data, which the
// ordinary reader would silently accept (last key wins), a NUL byte and a
// leading byte-order mark, which it would take as the end of the text or
// skip, and nesting deeper than kMaxJsonDepth, since copying or writing a
// value recurses once per level.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace base {

// Arrays and objects inside one another; no record or message needs more.
inline constexpr std::size_t kMaxJsonDepth = 128;

// Parses `text` as one JSON value. On failure returns nothing and, when
// `error` is given, stores a short reason.
std::optional<Json> parse_strict_json(std::string_view text, std::string* error = nullptr);

}  // namespace base
