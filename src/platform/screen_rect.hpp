#pragma once
// A rectangle of the screen as the monitor and window calls report it:
// physical pixels, edges as signed 32-bit integers.
#include <cstdint>

namespace platform {

struct ScreenRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  // Wider than the edges: the distance between two 32-bit edges needs 33 bits.
  std::int64_t width() const { return std::int64_t{right} - left; }
  std::int64_t height() const { return std::int64_t{bottom} - top; }
  bool operator==(const ScreenRect&) const = default;
};

}  // namespace platform
