#include "economy/closed_vault/vault_crypto.hpp"

#include <sodium.h>

#include "base/base64.hpp"
#include "base/fatal.hpp"

namespace closed_vault {

namespace {

// libsodium's own initialisation is idempotent and thread-safe; this only
// makes sure it ran before the first use.
void ensure_sodium() {
  static const bool ready = ::sodium_init() >= 0;
  if (!ready) base::fatal("libsodium could not be initialised");
}

constexpr std::size_t kSignatureBase64Chars = 88;

}  // namespace

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Bytes32 sha256(std::span<const std::uint8_t> data) {
  ensure_sodium();
  Bytes32 out{};
  crypto_hash_sha256(out.data(), data.data(), data.size());
  return out;
}

std::string sha256_hex(std::string_view text) {
  const Bytes32 digest = sha256(as_bytes(text));
  std::string hex(digest.size() * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
  hex.pop_back();
  return hex;
}

Bytes32 hmac_sha256(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t> message) {
  ensure_sodium();
  Bytes32 out{};
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, key.data(), key.size());
  crypto_auth_hmacsha256_update(&state, message.data(), message.size());
  crypto_auth_hmacsha256_final(&state, out.data());
  sodium_memzero(&state, sizeof state);
  return out;
}

bool equal_constant_time(std::span<const std::uint8_t, 32> a, std::span<const std::uint8_t, 32> b) {
  // The OR of all byte differences, read through volatile so the loop is
  // not cut short.
  volatile std::uint8_t difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference = difference | static_cast<std::uint8_t>(a[i] ^ b[i]);
  return difference == 0;
}

Ed25519KeyPair ed25519_from_seed(std::span<const std::uint8_t, 32> seed) {
  ensure_sodium();
  Ed25519KeyPair pair;
  crypto_sign_seed_keypair(pair.public_key.data(), pair.secret_key.data(), seed.data());
  return pair;
}

Bytes64 ed25519_sign(const Ed25519KeyPair& pair, std::span<const std::uint8_t> message) {
  ensure_sodium();
  Bytes64 signature{};
  crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(), pair.secret_key.data());
  return signature;
}

bool ed25519_verify(std::span<const std::uint8_t, 32> public_key, std::span<const std::uint8_t, 64> signature,
                    std::span<const std::uint8_t> message) {
  ensure_sodium();
  return crypto_sign_verify_detached(signature.data(), message.data(), message.size(), public_key.data()) == 0;
}

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  return base::base64_encode({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

std::optional<Bytes64> decode_signature_base64(std::string_view text) {
  ensure_sodium();
  if (text.size() != kSignatureBase64Chars) return std::nullopt;
  Bytes64 out{};
  std::size_t decoded = 0;
  const char* end = nullptr;
  // The decoder stops at the first character it cannot take and may still
  // report success: it must have consumed everything.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &decoded, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  if (end != text.data() + text.size() || decoded != out.size()) return std::nullopt;
  // Non-zero unused bits decode too; only the canonical text is accepted.
  if (base64_encode(out) != text) return std::nullopt;
  return out;
}

}  // namespace closed_vault
