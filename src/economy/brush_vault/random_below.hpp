#pragma once
// Uniform draws from the system's cryptographic generator.
#include <cstdint>

#include "base/result.hpp"
#include "economy/closed_vault/closed_vault.hpp"

namespace brush_vault {

inline constexpr const char* kOsRngFailed = "os_rng_failed";

// A uniform number in 0 .. bound - 1 (bound at least 1): four bytes at a
// time, little-endian, redrawn while they fall in the short last zone so no
// value is favoured.
base::Result<std::uint32_t> random_below(const closed_vault::RandomSource& random, std::uint32_t bound);

}  // namespace brush_vault
