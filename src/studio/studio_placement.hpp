#pragma once
// Where the studio window stands: beside the tank window, on the tank's
// monitor, one small gap to its left (or at the monitor's left edge beside
// the giant tank). Pure arithmetic in 64 bits, then the window calls.
#include <cstdint>

#include "base/result.hpp"
#include "desktop/tank_state.hpp"
#include "shell/window.hpp"

namespace studio {

inline constexpr const char* kNoMonitor = "找不到显示器";

struct StudioPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const StudioPosition&) const = default;
};

// The studio's outer top-left corner in physical pixels for a tank whose
// outer corner is (tank_x, tank_y), on `monitor`, for a studio of outer
// size studio_w × studio_h.
StudioPosition studio_position(std::int32_t tank_x, std::int32_t tank_y, const shell::MonitorInfo& monitor,
                               std::int32_t studio_w, std::int32_t studio_h, desktop::TankTier tier);

// Moves the studio beside the tank; a maximised studio stays where it is.
// The monitor is the tank's current one, else the primary one, else
// "找不到显示器"; every window failure is returned as it came.
base::Status place_studio_beside_tank(shell::Window& tank, shell::Window& studio, desktop::TankTier tier);

}  // namespace studio
