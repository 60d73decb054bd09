#pragma once
// The vault's primitives, all from libsodium: SHA-256, HMAC-SHA256, a
// constant-time compare, Ed25519 with strict verification, and strict
// standard Base64 for 64-byte signatures.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace closed_vault {

using Bytes32 = std::array<std::uint8_t, 32>;
using Bytes64 = std::array<std::uint8_t, 64>;

std::span<const std::uint8_t> as_bytes(std::string_view text);

Bytes32 sha256(std::span<const std::uint8_t> data);
// 64 lower-case hex digits.
std::string sha256_hex(std::string_view text);

Bytes32 hmac_sha256(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t> message);

// True when equal; the time taken does not depend on where they differ.
bool equal_constant_time(std::span<const std::uint8_t, 32> a, std::span<const std::uint8_t, 32> b);

struct Ed25519KeyPair {
  Bytes32 public_key{};
  Bytes64 secret_key{};  // seed followed by the public key
};

Ed25519KeyPair ed25519_from_seed(std::span<const std::uint8_t, 32> seed);
Bytes64 ed25519_sign(const Ed25519KeyPair& pair, std::span<const std::uint8_t> message);
// Refuses small-order keys and points and non-canonical encodings.
bool ed25519_verify(std::span<const std::uint8_t, 32> public_key, std::span<const std::uint8_t, 64> signature,
                    std::span<const std::uint8_t> message);

// Standard Base64 with padding.
std::string base64_encode(std::span<const std::uint8_t> bytes);
// Exactly 88 characters that decode to 64 bytes and encode back to the same
// text; anything else is none.
std::optional<Bytes64> decode_signature_base64(std::string_view text);

}  // namespace closed_vault
