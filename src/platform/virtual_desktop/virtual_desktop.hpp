#pragma once
// The virtual desktop the browser shell's windows live on. Those windows
// are records, not windows of any display, so they are placed on this fixed
// screen: one 1920 x 1080 monitor with a 40-pixel taskbar along its bottom,
// at 96 DPI. The simulated desktop of the tests starts from the same layout.
#include <memory>
#include <span>
#include <vector>

#include "platform/desktop_layer.hpp"
#include "platform/monitors.hpp"
#include "platform/session_state.hpp"
#include "platform/wallpaper_settings.hpp"

namespace platform::virtual_desktop {

inline constexpr unsigned kDpi = 96;

std::vector<MonitorAreas> layout();

// The primary monitor of a layout: the one whose rectangle holds (0, 0), as
// on Windows; without one, the first; nullptr for no monitor at all.
const MonitorAreas* primary_of(std::span<const MonitorAreas> monitors);

// The monitors of the virtual desktop; every read succeeds.
std::unique_ptr<Monitors> make_monitors();

// The desktop windows of the virtual desktop: the simulated Windows desktop
// (platform/sim) with Explorer in its Windows 10 and 11 layout, so the tank
// can be pressed into the desktop layer and taken out again. The shell's own
// windows join it once they are bound to it (shell/own_windows.hpp).
std::unique_ptr<DesktopLayer> make_desktop_layer();

// The session of the virtual desktop: someone at the screen, on mains.
std::unique_ptr<SessionState> make_session_state();
// The virtual desktop's wallpaper settings: its one monitor, no picture
// and a black background.
std::unique_ptr<WallpaperSettings> make_wallpaper_settings();

}  // namespace platform::virtual_desktop
