#pragma once
// Outside text quoted back in a refusal is cut, so a huge input never makes
// a huge answer.
#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// `text` when it has at most `max_bytes` bytes; otherwise its first bytes up
// to a character boundary, followed by "…".
std::string cut_text(std::string_view text, std::size_t max_bytes);

// A name from outside (a command, an event) as a refusal echoes it.
inline constexpr std::size_t kEchoedNameBytes = 64;
inline std::string echoed_name(std::string_view name) { return cut_text(name, kEchoedNameBytes); }

// A refused value (a variable, a setting) as a refusal quotes it: bytes
// outside printable ASCII and the double quote become '?', so the refusal
// stays one line of plain text whatever the value held.
inline constexpr std::size_t kQuotedValueBytes = 48;
std::string quoted_value(std::string_view value);

}  // namespace base
