#pragma once
// Where the mini tank stands in the desktop's cat corner, and the glass box
// the tank page draws inside a tank window. Pure arithmetic over physical
// pixel rectangles, apart from the monitor reads, which go through the
// platform's monitors.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "platform/monitors.hpp"
#include "platform/screen_rect.hpp"

namespace wallpaper_geometry {

using platform::ScreenRect;

inline constexpr const char* kMonitorReadFailed = "读取主显示器失败";
inline constexpr const char* kCornerDoesNotFit = "WorkerW 无法容纳猫角迷你缸。";

// Doubles become 32-bit integers this way everywhere: a NaN is 0, anything
// else is clamped to the 32-bit range, then rounded (halves away from zero),
// floored or ceiled.
std::int32_t round_i32(double v);
std::int32_t floor_i32(double v);
std::int32_t ceil_i32(double v);
std::int32_t saturate_i32(std::int64_t v);

// The glass box of the mini tank drawn in a tank window with this rectangle.
ScreenRect mini_glass_rect(const ScreenRect& window);

// What the corner placement is computed from.
struct CornerInput {
  ScreenRect primary_work;               // the primary monitor's work rectangle
  std::vector<ScreenRect> monitor_work;  // every monitor's, in enumeration order
  ScreenRect workerw_client;             // the WorkerW's client rectangle on screen
  std::optional<ScreenRect> cat_box;     // the cat's window, when known
  unsigned dpi = 96;                     // the system's DPI
};

// The mini tank's window rectangle in the cat corner, or
// "WorkerW 无法容纳猫角迷你缸。" when the WorkerW cannot hold it.
base::Result<ScreenRect> corner_tank_rect(const CornerInput& input);

// ---- reads ----

// The primary monitor's full rectangle when `full`, else its work rectangle;
// a failed read is "读取主显示器失败: " and the system's text.
base::Result<ScreenRect> primary_monitor_area(platform::Monitors& monitors, bool full);
base::Result<ScreenRect> primary_work_area(platform::Monitors& monitors);

// Reads the monitors, then places the tank for the WorkerW's client
// rectangle (or its read failure, passed through) and the cat box.
base::Result<ScreenRect> mini_tank_rect(platform::Monitors& monitors, const base::Result<ScreenRect>& workerw_client,
                                        const std::optional<ScreenRect>& cat_box);

}  // namespace wallpaper_geometry
