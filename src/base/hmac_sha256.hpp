#pragma once
// HMAC-SHA256 on the SHA-256 of base/sha256.hpp, and the constant-time
// compare its tags need.
#include <cstdint>
#include <span>

#include "base/crypto_bytes.hpp"

namespace base {

// Any key length: a key longer than the 64-byte block is hashed first.
Bytes32 hmac_sha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message);

// True when equal; the time taken does not depend on where they differ.
bool equal_constant_time(std::span<const std::uint8_t, 32> a, std::span<const std::uint8_t, 32> b);

}  // namespace base
