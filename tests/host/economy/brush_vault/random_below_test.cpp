// Uniform draws from the system's generator.
#include "economy/brush_vault/random_below.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

#include "support/vault_fixture.hpp"

namespace {

// A remainder is fair only if every result has equally many source values. Values past the last
// full multiple of the bound are therefore drawn again.
TEST(RandomBelow, RedrawsValuesInTheShortLastZone) {
  struct Case {
    std::uint32_t bound;
    std::vector<std::uint32_t> values;
    std::uint32_t expected;
    // Four bytes for each scripted value not used, which shows that drawing stops at the first
    // accepted one.
    std::size_t bytes_left;
  };
  // Bound 1 divides 2^32, so even 0xffffffff is accepted. For 0x80000001 only one full multiple
  // fits, so 0x80000001 is redrawn and 0x80000000 is kept.
  const Case cases[] = {
      {1, {0xffffffffu}, 0, 0},
      {10, {0x12345678u}, 0x12345678u % 10, 0},
      // 2^32 mod 3 = 1: only 0xffffffff falls outside the zone.
      {3, {0xffffffffu, 0xfffffffeu}, 0xfffffffeu % 3, 0},
      {3, {0xfffffffeu, 7}, 0xfffffffeu % 3, 4},
      // 2^32 mod 1000 = 296: the last 296 values are redrawn.
      {1000, {0xffffffffu - 295, 0xffffffffu, 1234}, 234, 0},
      {1000, {0xffffffffu - 296, 5}, (0xffffffffu - 296) % 1000, 4},
      {0x80000001u, {0x80000001u, 0x80000000u}, 0x80000000u, 0},
  };
  for (const Case& c : cases) {
    test_support::ScriptedRandom random(c.values);
    auto r = brush_vault::random_below(random.source(), c.bound);
    ASSERT_TRUE(r.ok()) << c.bound;
    EXPECT_EQ(r.value(), c.expected) << c.bound;
    EXPECT_EQ(random.left(), c.bytes_left) << c.bound;
  }
}

TEST(RandomBelow, ReadsFourBytesLittleEndianAndReportsAFailedGenerator) {
  std::vector<std::uint8_t> seen;
  auto r = brush_vault::random_below(
      [](std::span<std::uint8_t> out) {
        const std::uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04};
        // Any request but one of four bytes fails the draw.
        if (out.size() != 4) return false;
        std::copy(std::begin(bytes), std::end(bytes), out.begin());
        return true;
      },
      0xffffffffu);
  // With the bound 0xffffffff, smaller values come back unreduced, so the byte order is visible in
  // the result.
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value(), 0x04030201u);
  // A source that reports failure and a default-constructed one must give the same error.
  for (const closed_vault::RandomSource& broken :
       {closed_vault::RandomSource([](std::span<std::uint8_t>) { return false; }), closed_vault::RandomSource()}) {
    auto failed = brush_vault::random_below(broken, 6);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "os_rng_failed");
  }
}

}  // namespace
