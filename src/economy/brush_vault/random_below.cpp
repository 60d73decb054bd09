/*
 * Draws 32-bit numbers until one falls in a range that divides evenly by the bound, then returns
 * its remainder.
 */
#include "economy/brush_vault/random_below.hpp"

#include <array>

#include "base/fatal.hpp"

namespace brush_vault {

base::Result<std::uint32_t> random_below(const closed_vault::RandomSource& random, std::uint32_t bound) {
  if (bound == 0) base::fatal("random_below needs a bound of at least 1");
  constexpr std::uint64_t kRange = std::uint64_t{1} << 32;
  // For a bound of 10 this is 4294967290, so the top six values are redrawn.
  const std::uint64_t zone = kRange - kRange % bound;
  for (;;) {
    std::array<std::uint8_t, 4> bytes{};
    if (!random || !random(bytes)) return base::Result<std::uint32_t>::failure(kOsRngFailed);
    const std::uint32_t v = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
                            std::uint32_t{bytes[3]} << 24;
    if (v < zone) return v % bound;
  }
}

}  // namespace brush_vault
