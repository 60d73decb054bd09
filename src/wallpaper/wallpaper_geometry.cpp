/*
 * Turns monitor, WorkerW and cat rectangles into the window rectangle of the mini tank.
 * mini_tank_rect gathers the readings and corner_tank_rect does the arithmetic: it picks a work
 * area, sizes the tank from what the WorkerW shows of it, then shifts the tank so its drawn glass
 * meets the cat's box. Sums run in 64 bits and are saturated on the way back to 32.
 */
#include "wallpaper/wallpaper_geometry.hpp"

#include <algorithm>
#include <cmath>

namespace wallpaper_geometry {
namespace {

constexpr double kI32Min = -2147483648.0;
constexpr double kI32Max = 2147483647.0;

constexpr double kCornerInset = 24;
constexpr double kCatBoxWidth = 396;
constexpr double kCatBoxHeight = 402;
constexpr double kSplit = 0.903;
constexpr double kHeightShare = 0.9;
constexpr double kAspect = 0.71;
constexpr double kOverlapOfHeight = 0.078;
constexpr double kOverlapOfBox = 0.16;
constexpr double kOverlapCap = 0.465;

constexpr double kGlassLeft = 0.303156165;
constexpr double kGlassTop = 0.060923317;
constexpr double kGlassRight = 0.254402985;
constexpr double kGlassBottom = 0.993820213;

// The clamp comes before the cast because converting an out-of-range double to an integer is
// undefined. NaN needs its own exit, since it would pass through the clamp unchanged. Both limits
// are whole numbers, so rounding afterwards cannot leave the range.
template <class F>
std::int32_t to_i32(double v, F&& op) {
  if (std::isnan(v)) return 0;
  return static_cast<std::int32_t>(op(std::clamp(v, kI32Min, kI32Max)));
}

std::int32_t sat_add(std::int64_t a, std::int64_t b) { return saturate_i32(a + b); }

// Right and bottom are exclusive, so a point on the edge shared by two adjacent monitors belongs
// to one of them.
bool holds(const ScreenRect& r, std::int64_t x, std::int64_t y) {
  return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

// Rectangles that do not meet give a zero or negative width or height, which the caller must test.
ScreenRect intersect(const ScreenRect& a, const ScreenRect& b) {
  return ScreenRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
}

}  // namespace

std::int32_t round_i32(double v) {
  return to_i32(v, [](double x) { return std::round(x); });
}
std::int32_t floor_i32(double v) {
  return to_i32(v, [](double x) { return std::floor(x); });
}
std::int32_t ceil_i32(double v) {
  return to_i32(v, [](double x) { return std::ceil(x); });
}
std::int32_t saturate_i32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Horizontal offsets run from the window's centre and scale with its height, not its width.
// Rounding goes outwards on all four sides: a 665 x 936 window at 0,0 gives 48, 57, 571, 931.
ScreenRect mini_glass_rect(const ScreenRect& window) {
  const double h = static_cast<double>(window.height());
  const double cx = window.left + 0.5 * static_cast<double>(window.width());
  return ScreenRect{floor_i32(cx - kGlassLeft * h), sat_add(window.top, floor_i32(kGlassTop * h)),
                    ceil_i32(cx + kGlassRight * h), sat_add(window.top, ceil_i32(kGlassBottom * h))};
}

base::Result<ScreenRect> corner_tank_rect(const CornerInput& in) {
  using Rect = base::Result<ScreenRect>;
  const double s = std::max(in.dpi, 96u) / 96.0;
  ScreenRect area = in.primary_work;

  std::int64_t box_width = 0, split = 0, anchor = 0;
  if (in.cat_box) {
    const ScreenRect& cat = *in.cat_box;
    // The monitor is chosen by the cat's horizontal middle at the split height; the first work
    // area holding that point wins, and the primary one stays when none does.
    const std::int64_t cx = cat.left + cat.width() / 2;
    split = std::int64_t{cat.top} + round_i32(kSplit * static_cast<double>(cat.height()));
    box_width = cat.width();
    anchor = cat.left;
    for (const ScreenRect& work : in.monitor_work) {
      if (holds(work, cx, split)) {
        area = work;
        break;
      }
    }
  } else {
    // Without a cat, a box is assumed at the area's right end. At 96 DPI in a 1920 x 1040 area:
    // right 1896, left 1500, top 638, split 638 + 363 = 1001.
    const std::int32_t right = sat_add(area.right, -std::int64_t{round_i32(kCornerInset * s)});
    const std::int32_t left = std::max(sat_add(right, -std::int64_t{round_i32(kCatBoxWidth * s)}), area.left);
    const std::int32_t top = std::max(sat_add(area.bottom, -std::int64_t{round_i32(kCatBoxHeight * s)}), area.top);
    box_width = std::int64_t{right} - left;
    split = std::int64_t{top} + round_i32(kSplit * static_cast<double>(std::int64_t{area.bottom} - top));
    anchor = left;
  }

  // The tallest tank the area alone would allow.
  const double area_tank = static_cast<double>(
      std::max<std::int64_t>(1, std::min<std::int64_t>(round_i32(kHeightShare * static_cast<double>(area.height())),
                                                       floor_i32(static_cast<double>(area.width()) / kAspect))));
  const double b = static_cast<double>(box_width);
  // Continuing that example, area_tank is 936 and the overlap is min(73.0 + 63.4, 184.1), rounded
  // to 136.
  const std::int64_t overlap = round_i32(std::min(kOverlapOfHeight * area_tank + kOverlapOfBox * b, kOverlapCap * b));

  const ScreenRect clip = intersect(in.workerw_client, area);
  if (clip.width() <= 0 || clip.height() <= 0) return Rect::failure(kCornerDoesNotFit);

  std::int32_t tank_h = std::min(round_i32(kHeightShare * static_cast<double>(clip.height())),
                                 floor_i32(static_cast<double>(clip.width()) / kAspect));
  if (tank_h < 2) tank_h = 1;
  const std::int32_t tank_w = std::max(1, round_i32(kAspect * tank_h));

  const ScreenRect glass = mini_glass_rect(ScreenRect{0, 0, tank_w, tank_h});
  // These limits keep the glass inside the clip, not the whole window, whose transparent margins
  // may stick out.
  const std::int64_t x_min = std::int64_t{clip.left} - glass.left, x_max = std::int64_t{clip.right} - glass.right;
  const std::int64_t y_min = std::int64_t{clip.top} - glass.top, y_max = std::int64_t{clip.bottom} - glass.bottom;
  if (x_min > x_max || y_min > y_max) return Rect::failure(kCornerDoesNotFit);

  // The glass's right edge lands `overlap` pixels into the box and its bottom on the split: x =
  // 1500 + 136 - 571 = 1065, y = 1001 - 931 = 70.
  const std::int32_t x = saturate_i32(std::clamp(anchor + overlap - glass.right, x_min, x_max));
  const std::int32_t y = saturate_i32(std::clamp(split - glass.bottom, y_min, y_max));
  return ScreenRect{x, y, sat_add(x, tank_w), sat_add(y, tank_h)};
}

base::Result<ScreenRect> primary_monitor_area(platform::Monitors& monitors, bool full) {
  auto areas = monitors.primary();
  if (!areas) return base::Result<ScreenRect>::failure(std::string(kMonitorReadFailed) + ": " + areas.error());
  return full ? areas->full : areas->work;
}

base::Result<ScreenRect> primary_work_area(platform::Monitors& monitors) {
  return primary_monitor_area(monitors, false);
}

base::Result<ScreenRect> mini_tank_rect(platform::Monitors& monitors, const base::Result<ScreenRect>& workerw_client,
                                        const std::optional<ScreenRect>& cat_box) {
  auto work = primary_work_area(monitors);
  if (!work) return work;
  CornerInput input;
  input.primary_work = work.value();
  // The full monitor list matters only for locating a cat, so it is skipped without one.
  if (cat_box) input.monitor_work = monitors.work_areas();
  if (!workerw_client) return workerw_client;
  input.workerw_client = workerw_client.value();
  input.cat_box = cat_box;
  input.dpi = monitors.system_dpi();
  return corner_tank_rect(input);
}

}  // namespace wallpaper_geometry
