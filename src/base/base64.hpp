#pragma once
// Standard base64 (RFC 4648, with padding) of raw bytes.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace base {

std::string base64_encode(std::string_view bytes);
std::string base64_encode(std::span<const std::uint8_t> bytes);

// The bytes of canonical text only: the standard alphabet, the padding in
// place, no other character, and unused bits zero (so the text is exactly
// what base64_encode makes of them); anything else is none.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace base
