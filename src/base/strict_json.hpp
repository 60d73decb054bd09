#pragma once
// A JSON reader for stored records: refuses duplicate keys and trailing data,
// which the ordinary reader would silently accept (last key wins).
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace base {

// Parses `text` as one JSON value. On failure returns nothing and, when
// `error` is given, stores a short reason.
std::optional<Json> parse_strict_json(std::string_view text, std::string* error = nullptr);

}  // namespace base
