#pragma once
// The budget one pass arrives at from what it read: the first rule that
// applies decides. Pure, so every case can be tried without windows.
#include <cstdint>
#include <optional>
#include <vector>

#include "desktop/tank_state.hpp"
#include "platform/screen_rect.hpp"

namespace render_budget {

using platform::ScreenRect;

inline constexpr int kStopped = 0;
inline constexpr int kHalfRate = 30;
inline constexpr int kFullRate = 60;

struct PassReadings {
  // The tank window's state.
  bool visible = true;
  bool iconic = false;
  desktop::PowerMode power_mode = desktop::PowerMode::auto_;
  // The session's notification state; none when the query failed.
  std::optional<int> notification_state;
  // The rest is read only when the above leave the budget open. The tank's
  // client area on screen and its nearest monitor's full rectangle: none
  // when they could not be read, and then the pass changes nothing.
  std::optional<ScreenRect> tank;
  std::optional<ScreenRect> monitor;
  // The foreground window's rectangle when it may cover the tank.
  std::optional<ScreenRect> foreground;
  // The rectangles of the windows above the tank that may cover it.
  std::vector<ScreenRect> windows_above;
  // The AC line status; none when the query failed.
  std::optional<std::uint8_t> ac_line_status;
};

// What the tank's own state and the session decide before anything is
// measured; none when the windows have to be looked at.
std::optional<int> budget_before_measuring(const PassReadings& r);

// The budget, or none when the tank or its monitor could not be measured
// (the stored budget then stays).
std::optional<int> decide_budget(const PassReadings& r);

}  // namespace render_budget
