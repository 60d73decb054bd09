// HMAC-SHA256 against RFC 4231 and keys around the block size, and the
// compare its tags use.
#include "base/hmac_sha256.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/hex.hpp"

namespace {

std::string repeated(char byte, std::size_t count) { return std::string(count, byte); }

// HMAC-SHA256 works on 64-byte blocks: a shorter key is filled up with zeros, and a longer one is
// first replaced by its 32-byte digest. The 64- and 65-byte rows stand on either side of that
// switch.
TEST(HmacSha256, KnownAnswersForEveryKeyLength) {
  struct Case {
    const char* what;
    std::string key;
    std::string message;
    const char* tag;
  };
  std::string counting_25;
  // Gives the bytes 0x01 to 0x19, the 25-byte key of the fourth RFC case.
  for (char b = 1; b <= 25; ++b) counting_25.push_back(b);
  std::string counting_32;
  // This key starts with a zero byte, so it has to travel with its length; read as a C string it
  // would be empty.
  for (char b = 0; b < 32; ++b) counting_32.push_back(b);
  const Case cases[] = {
      {"RFC 4231 case 1", repeated('\x0b', 20), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"RFC 4231 case 2, a key shorter than the digest", "Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {"RFC 4231 case 3", repeated('\xaa', 20), repeated('\xdd', 50),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {"RFC 4231 case 4", counting_25, repeated('\xcd', 50),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {"RFC 4231 case 6, a key longer than the block", repeated('\xaa', 131),
       "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {"RFC 4231 case 7, key and message longer than the block", repeated('\xaa', 131),
       "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be "
       "hashed before being used by the HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
      // The vault derives its subkeys with 32-byte keys.
      {"a 32-byte key", counting_32, "vault subkey",
       "fe558e360c7711cf24e3b7383884f45d25f52da3c11d3db57afbed990273ca63"},
      {"a key of exactly one block, used as it is", repeated('\x5c', 64), "block",
       "6f0c68320e694ec0f7cde2c9cbfe79643b6e2711865d733b0a189518c53b23a3"},
      {"a key one byte over the block, hashed first", repeated('\x5c', 65), "block",
       "4b438533b9fbd684e9737c45de7a27ecc87c15af51a199fca945161c6216a6f7"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(base::hex_lower_32(base::hmac_sha256(base::as_bytes(c.key), base::as_bytes(c.message))), c.tag) << c.what;
}

TEST(HmacSha256, TagCompareSeesEveryByte) {
  base::Bytes32 a{}, b{};
  // Both arrays start as zeros, so equal input is shown to be accepted before the differing pairs
  // are tried.
  EXPECT_TRUE(base::equal_constant_time(a, b));
  // The first byte, one in the middle and the last: a compare that stops early or skips an end
  // would miss one of them.
  for (std::size_t i : {0u, 17u, 31u}) {
    // Starting again from a leaves one differing byte per round; otherwise the change at 0 would
    // hide a miss at 17.
    b = a;
    // A single differing bit, the top one, must be enough to refuse.
    b[i] = 0x80;
    EXPECT_FALSE(base::equal_constant_time(a, b)) << i;
    EXPECT_FALSE(base::equal_constant_time(b, a)) << i;
  }
}

}  // namespace
