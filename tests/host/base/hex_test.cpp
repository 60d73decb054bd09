// Lower-case hexadecimal text of bytes.
#include "base/hex.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// The high half of a byte comes first and a leading zero stays: 0x0f gives "0f" and 0xa0 gives
// "a0".
TEST(HexLower, TwoLowerCaseDigitsPerByteHighFirst) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* text;
  };
  const Case cases[] = {
      {{}, ""},
      {{0x00}, "00"},
      {{0x0f, 0xa0, 0xff, 0x10}, "0fa0ff10"},
      {{0xde, 0xad, 0xbe, 0xef}, "deadbeef"},
  };
  for (const Case& c : cases) EXPECT_EQ(base::hex_lower(c.bytes), c.text);

  std::array<std::uint8_t, 16> sixteen{};
  // Different marks at the two ends expose a reversed byte order, and the trailing 0x01 a dropped
  // zero digit.
  sixteen[0] = 0xab;
  sixteen[15] = 0x01;
  EXPECT_EQ(base::hex_lower_16(sixteen), "ab000000000000000000000000000001");
  std::array<std::uint8_t, 32> thirty_two{};
  thirty_two.fill(0x5c);
  std::string expected;
  for (int i = 0; i < 32; ++i) expected += "5c";
  EXPECT_EQ(base::hex_lower_32(thirty_two), expected);
}

}  // namespace
