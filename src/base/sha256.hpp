#pragma once
// SHA-256 (libsodium).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/crypto_bytes.hpp"

namespace base {

Bytes32 sha256(std::span<const std::uint8_t> data);
// 64 lower-case hex digits.
std::string sha256_hex(std::string_view text);

}  // namespace base
