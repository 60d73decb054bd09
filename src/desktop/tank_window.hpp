#pragma once
// The tank window ("main"): its rectangle on the primary monitor, which
// follows from the tier, the dock side and the coverage alone, and the
// window settings of each tier.
#include "base/result.hpp"
#include "desktop/tank_state.hpp"
#include "platform/screen_rect.hpp"
#include "shell/app.hpp"
#include "shell/window.hpp"

namespace desktop {

inline constexpr const char* kNoMainWindow = "主窗口不存在";
inline constexpr const char* kWorkAreaTooSmall = "显示器工作区过小";
inline constexpr const char* kPlaceFailed = "调整鱼缸窗口位置和尺寸失败";

inline constexpr shell::Rgba kMiniBackground{0, 0, 0, 0};
inline constexpr shell::Rgba kTankBackground{23, 39, 42, 255};

// The giant tank in full-screen coverage takes the monitor's full
// rectangle; everything else is placed on its work area.
bool placed_on_full_monitor(TankTier tier, Coverage coverage);

// The window's rectangle on `area` (the rectangle placed_on_full_monitor
// chose), or "显示器工作区过小" for a mini or large tank on an area narrower
// than 1 pixel or lower than 5.
base::Result<shell::Rect> tank_window_rect(TankTier tier, bool centered, const platform::ScreenRect& area);

// The tank window, or "主窗口不存在".
base::Result<shell::Window*> main_window(shell::App& app);

// Sizes and moves the window in one call.
base::Status place_tank_window(shell::App& app, shell::Window& window, TankTier tier, bool centered, Coverage coverage);

// The tier's window settings, then the placement, then show; the first
// failing step ends it.
base::Status apply_tank_window_mode(shell::App& app, shell::Window& window, TankTier tier, bool centered,
                                    Coverage coverage);

// Keeps the studio window in step with the tank window: hidden while the
// tank is hidden or minimised, else a shown studio stays beside it.
void follow_tank_with_studio(shell::App& app, TankTier tier);

}  // namespace desktop
