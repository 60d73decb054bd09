// The download's digest computed on its own thread through a small ring:
// whatever the pieces' sizes against the ring's, it is the digest of the
// bytes joined, and dropping it unfinished ends its thread.
#include "updater/background_sha256.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "base/sha256.hpp"

namespace {

std::vector<std::uint8_t> counting_bytes(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

struct RingCase {
  const char* name;
  std::size_t ring_bytes;
  std::vector<std::size_t> pieces;  // sizes, in order
};

TEST(BackgroundSha256, DigestIsThatOfThePiecesJoinedWhateverTheirSizesAgainstTheRing) {
  const std::vector<RingCase> cases = {
      {"nothing", 64, {}},
      {"empty pieces", 64, {0, 0, 0}},
      {"one byte", 64, {1}},
      {"pieces that wrap the ring's end", 64, {40, 40, 40, 40, 3}},
      {"a piece larger than the ring", 64, {1000}},
      {"exactly the ring, again and again", 64, {64, 64, 64, 64}},
      {"a one-byte ring", 1, {5, 1, 17}},
      {"many download-sized pieces", 64 * 1024, std::vector<std::size_t>(200, 16384)},
  };
  for (const RingCase& c : cases) {
    const std::size_t total = std::accumulate(c.pieces.begin(), c.pieces.end(), std::size_t{0});
    const std::vector<std::uint8_t> bytes = counting_bytes(total);
    updater::BackgroundSha256 digest(c.ring_bytes);
    std::size_t at = 0;
    for (std::size_t size : c.pieces) {
      digest.update(std::span<const std::uint8_t>(bytes.data() + at, size));
      at += size;
    }
    EXPECT_EQ(digest.finish(), base::sha256(bytes)) << c.name;
  }
}

TEST(BackgroundSha256, DroppedUnfinishedWithTheRingFullItEndsItsThread) {
  const std::vector<std::uint8_t> bytes = counting_bytes(4096);
  {
    updater::BackgroundSha256 digest(16);
    digest.update(bytes);
  }
  SUCCEED();  // the destructor returned: a failure here is a hang
}

}  // namespace
