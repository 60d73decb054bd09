// Ed25519 against RFC 8032, the forgeries a lax verifier lets through, and
// the one rule for a usable key.
#include "base/ed25519.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <string>
#include <string_view>

#include "base/hex.hpp"

namespace {

template <std::size_t N>
std::array<std::uint8_t, N> bytes_of_hex(std::string_view hex) {
  std::array<std::uint8_t, N> out{};
  EXPECT_EQ(hex.size(), 2 * N);
  for (std::size_t i = 0; i < N && 2 * i + 1 < hex.size(); ++i)
    out[i] = static_cast<std::uint8_t>(std::stoul(std::string(hex.substr(2 * i, 2)), nullptr, 16));
  return out;
}

// RFC 8032, section 7.1, test 1: the empty message.
constexpr std::string_view kSeed = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
constexpr std::string_view kPublicKey = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
constexpr std::string_view kSignature =
    "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24"
    "655141438e7a100b";

TEST(Ed25519, SignsAndVerifiesTheRfc8032Vector) {
  const base::Ed25519KeyPair pair = base::ed25519_from_seed(bytes_of_hex<32>(kSeed));
  EXPECT_EQ(base::hex_lower_32(pair.public_key), kPublicKey);
  const base::Bytes64 signature = base::ed25519_sign(pair, {});
  EXPECT_EQ(base::hex_lower(signature), kSignature);
  EXPECT_TRUE(base::ed25519_verify(pair.public_key, signature, {}));

  const base::Bytes32 key = bytes_of_hex<32>(kPublicKey);
  EXPECT_TRUE(base::ed25519_verify(key, bytes_of_hex<64>(kSignature), {}));
  EXPECT_FALSE(base::ed25519_verify(key, bytes_of_hex<64>(kSignature), base::as_bytes("x")));
  base::Bytes64 flipped = bytes_of_hex<64>(kSignature);
  flipped[10] ^= 0x01;
  EXPECT_FALSE(base::ed25519_verify(key, flipped, {}));
}

TEST(Ed25519, RefusesForgeriesThePlainEquationAccepts) {
  struct Case {
    const char* what;
    base::Bytes32 key;
    base::Bytes64 signature;
    std::string_view message;
  };
  // The identity point as the key and as R, with S = 0: satisfies the
  // plain verification equation for every message.
  base::Bytes32 identity{};
  identity[0] = 1;
  base::Bytes64 identity_signature{};
  identity_signature[0] = 1;
  const Case cases[] = {
      {"a small-order key and R", identity, identity_signature, "any message"},
      // The RFC signature with S + L in place of S: the same point, so a
      // verifier that does not reduce-check S takes it.
      {"a non-canonical S", bytes_of_hex<32>(kPublicKey),
       bytes_of_hex<64>("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901554c8c7872aa064e049dbb3013fbf2"
                        "9380d25bf5f0595bbe24655141438e7a101b"),
       ""},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(base::ed25519_verify(c.key, c.signature, base::as_bytes(c.message))) << c.what;
}

// A valid key plus the point of order 2, and a signature made with the
// valid key's scalar for a hash that is even, so the point drops out of
// the plain equation: libsodium's own verification takes it.
struct MixedOrderSignature {
  base::Bytes32 key{};
  base::Bytes64 signature{};
};

MixedOrderSignature mixed_order_signature(std::string_view message) {
  EXPECT_GE(sodium_init(), 0);
  base::Bytes32 order_two = bytes_of_hex<32>("ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f");
  std::array<std::uint8_t, 32> a{};
  crypto_core_ed25519_scalar_random(a.data());
  base::Bytes32 valid{};
  EXPECT_EQ(crypto_scalarmult_ed25519_base_noclamp(valid.data(), a.data()), 0);
  MixedOrderSignature out;
  EXPECT_EQ(crypto_core_ed25519_add(out.key.data(), valid.data(), order_two.data()), 0);
  for (;;) {
    std::array<std::uint8_t, 32> r{};
    crypto_core_ed25519_scalar_random(r.data());
    EXPECT_EQ(crypto_scalarmult_ed25519_base_noclamp(out.signature.data(), r.data()), 0);
    std::array<std::uint8_t, 64> digest{};
    crypto_hash_sha512_state state;
    crypto_hash_sha512_init(&state);
    crypto_hash_sha512_update(&state, out.signature.data(), 32);
    crypto_hash_sha512_update(&state, out.key.data(), 32);
    crypto_hash_sha512_update(&state, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    crypto_hash_sha512_final(&state, digest.data());
    std::array<std::uint8_t, 32> k{};
    crypto_core_ed25519_scalar_reduce(k.data(), digest.data());
    if ((k[0] & 1) != 0) continue;
    std::array<std::uint8_t, 32> ka{};
    crypto_core_ed25519_scalar_mul(ka.data(), k.data(), a.data());
    crypto_core_ed25519_scalar_add(out.signature.data() + 32, r.data(), ka.data());
    return out;
  }
}

TEST(Ed25519, OneRuleForAUsableKey) {
  const std::string_view message = "release";
  const MixedOrderSignature mixed = mixed_order_signature(message);
  // The fixture is what it claims: libsodium alone verifies it.
  ASSERT_EQ(crypto_sign_verify_detached(mixed.signature.data(), reinterpret_cast<const unsigned char*>(message.data()),
                                        message.size(), mixed.key.data()),
            0);
  struct Case {
    const char* what;
    base::Bytes32 key;
  };
  const Case cases[] = {
      {"a valid key", bytes_of_hex<32>(kPublicKey)},
      {"a mixed-order key", mixed.key},
      {"the identity", bytes_of_hex<32>("0100000000000000000000000000000000000000000000000000000000000000")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool usable = base::ed25519_public_key_usable(c.key);
    const base::Bytes64 signature = c.key == mixed.key ? mixed.signature : bytes_of_hex<64>(kSignature);
    const std::string_view signed_text = c.key == mixed.key ? message : "";
    // A key the rule refuses verifies nothing; one it takes verifies its own signature.
    EXPECT_EQ(base::ed25519_verify(c.key, signature, base::as_bytes(signed_text)), usable);
  }
  EXPECT_TRUE(base::ed25519_public_key_usable(bytes_of_hex<32>(kPublicKey)));
  EXPECT_FALSE(base::ed25519_public_key_usable(mixed.key));
}

}  // namespace
