/*
 * Makes key pairs, signs and verifies through libsodium, with ensure_sodium run before any
 * libsodium call. Verification has two entries: ed25519_verify tests the public key first, then
 * hands over to ed25519_verify_derived, which checks the signature alone.
 */
#include "base/ed25519.hpp"

#include <sodium.h>

#include "base/sodium_ready.hpp"

namespace base {

Ed25519KeyPair ed25519_from_seed(std::span<const std::uint8_t, 32> seed) {
  ensure_sodium();
  Ed25519KeyPair pair;
  crypto_sign_seed_keypair(pair.public_key.data(), pair.secret_key.data(), seed.data());
  return pair;
}

Bytes64 ed25519_sign(const Ed25519KeyPair& pair, std::span<const std::uint8_t> message) {
  ensure_sodium();
  Bytes64 signature{};
  // The null argument declines the signature length, which is fixed at 64 bytes. The secret key
  // carries the public key in its second half, so pair.public_key is not read.
  crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(), pair.secret_key.data());
  return signature;
}

bool ed25519_public_key_usable(std::span<const std::uint8_t, 32> public_key) {
  ensure_sodium();
  return crypto_core_ed25519_is_valid_point(public_key.data()) == 1;
}

bool ed25519_verify(std::span<const std::uint8_t, 32> public_key, std::span<const std::uint8_t, 64> signature,
                    std::span<const std::uint8_t> message) {
  // libsodium's own check refuses small-order keys but takes mixed-order ones.
  if (!ed25519_public_key_usable(public_key)) return false;
  return ed25519_verify_derived(public_key, signature, message);
}

bool ed25519_verify_derived(std::span<const std::uint8_t, 32> public_key, std::span<const std::uint8_t, 64> signature,
                            std::span<const std::uint8_t> message) {
  ensure_sodium();
  return crypto_sign_verify_detached(signature.data(), message.data(), message.size(), public_key.data()) == 0;
}

}  // namespace base
