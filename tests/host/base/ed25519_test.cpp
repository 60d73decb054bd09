// Ed25519 against RFC 8032, and the forgeries a lax verifier lets through.
#include "base/ed25519.hpp"

#include <gtest/gtest.h>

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

}  // namespace
