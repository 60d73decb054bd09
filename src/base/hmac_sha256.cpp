#include "base/hmac_sha256.hpp"

#include <sodium.h>

#include <array>

#include "base/sha256.hpp"

namespace base {

Bytes32 hmac_sha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message) {
  constexpr std::size_t kBlock = 64;
  std::array<std::uint8_t, kBlock> pad{};
  Bytes32 hashed_key{};
  if (key.size() > kBlock) {
    hashed_key = sha256(key);
    key = hashed_key;
  }
  for (std::size_t i = 0; i < kBlock; ++i) pad[i] = static_cast<std::uint8_t>((i < key.size() ? key[i] : 0) ^ 0x36);
  Sha256Stream inner;
  inner.update(pad);
  inner.update(message);
  Bytes32 out = inner.finish();
  // The outer pad is the inner one with 0x36 ^ 0x5c flipped in.
  for (std::uint8_t& b : pad) b ^= 0x36 ^ 0x5c;
  Sha256Stream outer;
  outer.update(pad);
  outer.update(out);
  out = outer.finish();
  sodium_memzero(pad.data(), pad.size());
  sodium_memzero(hashed_key.data(), hashed_key.size());
  return out;
}

bool equal_constant_time(std::span<const std::uint8_t, 32> a, std::span<const std::uint8_t, 32> b) {
  // The OR of all byte differences, read through volatile so the loop is
  // not cut short.
  volatile std::uint8_t difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference = difference | static_cast<std::uint8_t>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace base
