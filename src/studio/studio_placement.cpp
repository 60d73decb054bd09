/*
 * Computes the studio's corner from the tank and monitor rectangles, then moves the window there.
 * The window queries come first and the move last, so a failed query leaves the studio where it
 * was.
 */
#include "studio/studio_placement.hpp"

#include <algorithm>
#include <optional>

#include "wallpaper/wallpaper_geometry.hpp"

namespace studio {

namespace {

constexpr double kGapLogical = 12;

using desktop::TankTier;
using wallpaper_geometry::round_i32;
using wallpaper_geometry::saturate_i32;

}  // namespace

StudioPosition studio_position(std::int32_t tank_x, std::int32_t tank_y, const shell::MonitorInfo& monitor,
                               std::int32_t studio_w, std::int32_t studio_h, TankTier tier) {
  const std::int64_t mon_x = monitor.rect.x;
  const std::int64_t mon_y = monitor.rect.y;
  const std::int64_t mon_w = monitor.rect.width;
  const std::int64_t mon_h = monitor.rect.height;
  // The gap is logical and grows with the monitor's scale: 12 at scale 1.5 gives 18 pixels.
  const std::int64_t gap = round_i32(kGapLogical * monitor.scale);
  const std::int64_t width = std::min<std::int64_t>(studio_w, mon_w);

  // With the tank at x 1500, a gap of 18 and a width of 1160, x is 322. A tank at 900 would give
  // -278, which the monitor's left edge at 0 replaces.
  std::int64_t x = tier == TankTier::wallpaper ? mon_x + gap : std::max(mon_x, tank_x - gap - width);
  x = std::clamp(x, mon_x, std::max(mon_x, mon_x + mon_w - width));
  // The height is not capped as the width is, so the inner max keeps the clamp's upper bound from
  // falling below its lower one. A 760 studio on a 700 monitor stands at the top edge.
  const std::int64_t y = std::clamp<std::int64_t>(tank_y, mon_y, std::max(mon_y, mon_y + mon_h - studio_h));
  return StudioPosition{saturate_i32(x), saturate_i32(y)};
}

base::Status place_studio_beside_tank(shell::Window& tank, shell::Window& studio, TankTier tier) {
  if (studio.is_maximized()) return base::Status::success();
  auto tank_rect = tank.outer_rect();
  if (!tank_rect) return base::Status::failure(tank_rect.error());

  auto monitor = tank.current_monitor();
  if (!monitor) return base::Status::failure(monitor.error());
  std::optional<shell::MonitorInfo> chosen = monitor.value();
  if (!chosen) {
    auto primary = tank.primary_monitor();
    if (!primary) return base::Status::failure(primary.error());
    chosen = primary.value();
  }
  // The primary monitor can be absent as well, even when asking for it succeeded.
  if (!chosen) return base::Status::failure(kNoMonitor);

  auto studio_rect = studio.outer_rect();
  if (!studio_rect) return base::Status::failure(studio_rect.error());
  const StudioPosition at =
      studio_position(tank_rect->x, tank_rect->y, *chosen, studio_rect->width, studio_rect->height, tier);
  return studio.set_position(at.x, at.y);
}

}  // namespace studio
