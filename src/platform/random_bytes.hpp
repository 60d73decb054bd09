#pragma once
// The system's cryptographic random generator.
#include <cstdint>
#include <span>

namespace platform {

// Fills all of `out`; false when the generator failed.
bool fill_random_bytes(std::span<std::uint8_t> out);

}  // namespace platform
