#pragma once
// SHA-256 on OpenSSL's own code, which picks the CPU's instructions
// (SHA extensions, AVX2, SSSE3) at run time: about twice libsodium's
// portable code on large inputs and on the vault's 56-byte blocks alike.
// One digest at once, or a stream of pieces.
#include <openssl/sha.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/crypto_bytes.hpp"

namespace base {

Bytes32 sha256(std::span<const std::uint8_t> data);
// 64 lower-case hex digits.
std::string sha256_hex(std::string_view text);

// The digest of pieces given in order, as sha256 of them joined; for data
// that is never held whole (a download on its way to disk).
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;

  void update(std::span<const std::uint8_t> piece);
  // The digest of everything so far; the stream starts again empty.
  Bytes32 finish();

 private:
  SHA256_CTX context_;
};

}  // namespace base
