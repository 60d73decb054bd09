/*
 * Works out the tank window's rectangle and applies it together with the window settings of the
 * tier. apply_tank_window_mode restores and styles the window, then has place_tank_window fetch
 * the monitor area, compute the rectangle and move the window, and shows it last. A failure goes
 * straight back to the caller, and the steps already taken are not undone. follow_tank_with_studio
 * stands apart and only reacts to how the two windows are at that moment.
 */
#include "desktop/tank_window.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "desktop/state.hpp"
#include "platform/monitors.hpp"
#include "wallpaper/wallpaper_geometry.hpp"

namespace desktop {

namespace {

constexpr std::int64_t kBottomGap = 4;  // the tank stops this far above the work area's bottom
constexpr double kMiniWidthShare = 0.33;
constexpr double kLargeWidthShare = 0.54;
constexpr double kLargeHeightShare = 0.72;

using wallpaper_geometry::round_i32;
using wallpaper_geometry::saturate_i32;

}  // namespace

bool placed_on_full_monitor(TankTier tier, Coverage coverage) {
  return tier == TankTier::wallpaper && coverage == Coverage::fullscreen;
}

// On an area of 2000 by 1000 at the origin, usable_h is 996. A large tank is 1080 by 720 at y 138,
// with x 460 when centred and 920 when docked right. A mini tank is 660 by 996, docked at x 1340.
// Sums stay in 64 bits and are narrowed only at the end.
base::Result<shell::Rect> tank_window_rect(TankTier tier, bool centered, const platform::ScreenRect& area) {
  const std::int64_t w = area.width();
  const std::int64_t h = area.height();
  // Returns ahead of the size check: this tier takes the area as it is, without the bottom gap.
  if (tier == TankTier::wallpaper) return shell::Rect{area.left, area.top, saturate_i32(w), saturate_i32(h)};

  const std::int64_t usable_h = h - kBottomGap;
  // std::clamp needs its upper bound to be no less than 1, which this check ensures for both calls
  // below.
  if (w <= 0 || usable_h <= 0) return base::Result<shell::Rect>::failure(kWorkAreaTooSmall);
  const bool mini = tier == TankTier::mini;
  // The lower bound matters on tiny areas: with w = 1 the mini share is 0.33, which would round to
  // no width at all.
  const std::int64_t width =
      std::clamp<std::int64_t>(round_i32(static_cast<double>(w) * (mini ? kMiniWidthShare : kLargeWidthShare)), 1, w);
  const std::int64_t height =
      mini ? usable_h : std::clamp<std::int64_t>(round_i32(static_cast<double>(h) * kLargeHeightShare), 1, usable_h);
  const std::int64_t x = area.left + (centered ? (w - width) / 2 : w - width);
  const std::int64_t y = area.top + (usable_h - height) / 2;
  return shell::Rect{saturate_i32(x), saturate_i32(y), saturate_i32(width), saturate_i32(height)};
}

base::Result<shell::Window*> main_window(shell::App& app) {
  shell::Window* window = app.window("main");
  if (!window) return base::Result<shell::Window*>::failure(kNoMainWindow);
  return window;
}

base::Status place_tank_window(shell::App& app, shell::Window& window, TankTier tier, bool centered,
                               Coverage coverage) {
  auto area =
      wallpaper_geometry::primary_monitor_area(app.state<platform::Monitors>(), placed_on_full_monitor(tier, coverage));
  if (!area) return base::Status::failure(area.error());
  auto rect = tank_window_rect(tier, centered, area.value());
  if (!rect) return base::Status::failure(rect.error());
  if (base::Status moved = window.set_rect(rect.value()); !moved)
    return base::Status::failure(std::string(kPlaceFailed) + ": " + moved.error());
  return base::Status::success();
}

base::Status apply_tank_window_mode(shell::App& app, shell::Window& window, TankTier tier, bool centered,
                                    Coverage coverage) {
  const bool mini = tier == TankTier::mini;
  // A minimised or maximised window is restored first, so that the rectangle is later set on a
  // normal window.
  if (base::Status s = window.unminimize(); !s) return s;
  if (window.is_maximized()) {
    if (base::Status s = window.unmaximize(); !s) return s;
  }
  // Full-screen coverage puts a tank of any tier on top, whereas placed_on_full_monitor also asks
  // for the wallpaper tier.
  if (base::Status s = window.set_always_on_top(mini || coverage == Coverage::fullscreen); !s) return s;
  if (base::Status s = window.set_decorations(false); !s) return s;
  if (base::Status s = window.set_skip_taskbar(mini); !s) return s;
  if (base::Status s = window.set_shadow(false); !s) return s;
  if (base::Status s = window.set_background(mini ? kMiniBackground : kTankBackground); !s) return s;
  if (base::Status s = place_tank_window(app, window, tier, centered, coverage); !s) return s;
  return window.show();
}

void follow_tank_with_studio(shell::App& app, TankTier tier) {
  shell::Window* tank = app.window("main");
  shell::Window* studio = app.window("studio");
  if (!tank || !studio) return;
  if (!tank->is_visible() || tank->is_minimized()) {
    (void)studio->hide();
    return;
  }
  // The tank keeps moving; a placement that fails now is retried by the
  // next move.
  const State& state = app.state<State>();
  // A hidden studio is left hidden: nothing here shows it again when the tank comes back.
  // place_studio may be unset, hence the test before the call.
  if (studio->is_visible() && !studio->is_minimized() && state.place_studio)
    (void)state.place_studio(*tank, *studio, tier);
}

}  // namespace desktop
