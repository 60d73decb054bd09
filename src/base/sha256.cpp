#include "base/sha256.hpp"

#include <sodium.h>

#include "base/hex.hpp"
#include "base/sodium_ready.hpp"

namespace base {

Bytes32 sha256(std::span<const std::uint8_t> data) {
  ensure_sodium();
  Bytes32 out{};
  crypto_hash_sha256(out.data(), data.data(), data.size());
  return out;
}

std::string sha256_hex(std::string_view text) { return hex_lower_32(sha256(as_bytes(text))); }

}  // namespace base
