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
// The one rule for a key that can verify at all: the canonical encoding of
// a point of the curve's prime-order group. A key of small order, or of
// mixed order (a small-order point added to a valid key), is refused, as
// no key made by signing software is one.
bool ed25519_public_key_usable(std::span<const std::uint8_t, 32> public_key);
// False for every key ed25519_public_key_usable refuses; refuses
// small-order R points and non-canonical encodings too.
bool ed25519_verify(std::span<const std::uint8_t, 32> public_key, std::span<const std::uint8_t, 64> signature,
                    std::span<const std::uint8_t> message);
// The same check for a public key this program derived from a seed itself
// (ed25519_from_seed): such a key is always a point of the prime-order
// group, so the costly test of that is left out. Never for a key read from
// outside.
bool ed25519_verify_derived(std::span<const std::uint8_t, 32> public_key, std::span<const std::uint8_t, 64> signature,
                            std::span<const std::uint8_t> message);

}  // namespace base
