#pragma once
// Ed25519 signatures (libsodium) with strict verification.
#include <cstdint>
#include <span>

#include "base/crypto_bytes.hpp"

namespace base {

struct Ed25519KeyPair {
  Bytes32 public_key{};
  Bytes64 secret_key{};  // seed followed by the public key
};

Ed25519KeyPair ed25519_from_seed(std::span<const std::uint8_t, 32> seed);
Bytes64 ed25519_sign(const Ed25519KeyPair& pair, std::span<const std::uint8_t> message);
// A key that can verify at all: a canonical point of the curve, not of
// small order.
bool ed25519_public_key_usable(std::span<const std::uint8_t, 32> public_key);
// Refuses small-order keys and points and non-canonical encodings.
bool ed25519_verify(std::span<const std::uint8_t, 32> public_key, std::span<const std::uint8_t, 64> signature,
                    std::span<const std::uint8_t> message);

}  // namespace base
