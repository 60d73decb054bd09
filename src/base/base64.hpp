#pragma once
// Standard base64 (RFC 4648, with padding) of raw bytes.
#include <string>
#include <string_view>

namespace base {

std::string base64_encode(std::string_view bytes);

}  // namespace base
