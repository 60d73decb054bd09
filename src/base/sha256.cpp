// OpenSSL's low-level SHA-256 calls: the EVP interface would fetch and set
// up a context for every digest, which costs more than the digest itself
// on the vault's keystream blocks.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "base/sha256.hpp"

#include <sodium.h>

#include "base/hex.hpp"

namespace base {

Bytes32 sha256(std::span<const std::uint8_t> data) {
  Bytes32 out{};
  SHA256_CTX context;
  SHA256_Init(&context);
  SHA256_Update(&context, data.data(), data.size());
  SHA256_Final(out.data(), &context);
  // The context holds the last block of input, a key's bytes included.
  sodium_memzero(&context, sizeof context);
  return out;
}

std::string sha256_hex(std::string_view text) { return hex_lower_32(sha256(as_bytes(text))); }

Sha256Stream::Sha256Stream() { SHA256_Init(&context_); }

Sha256Stream::~Sha256Stream() { sodium_memzero(&context_, sizeof context_); }

void Sha256Stream::update(std::span<const std::uint8_t> piece) { SHA256_Update(&context_, piece.data(), piece.size()); }

Bytes32 Sha256Stream::finish() {
  Bytes32 out{};
  SHA256_Final(out.data(), &context_);
  SHA256_Init(&context_);
  return out;
}

}  // namespace base
