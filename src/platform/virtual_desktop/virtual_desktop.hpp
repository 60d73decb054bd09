#pragma once
// The virtual desktop the browser shell's windows live on. Those windows
// are records, not windows of any display, so they are placed on this fixed
// screen: one 1920 x 1080 monitor with a 40-pixel taskbar along its bottom,
// at 96 DPI. The simulated desktop of the tests starts from the same layout.
#include <memory>
#include <span>
#include <vector>

#include "platform/monitors.hpp"

namespace platform::virtual_desktop {

inline constexpr unsigned kDpi = 96;

std::vector<MonitorAreas> layout();

// The primary monitor of a layout: the one whose rectangle holds (0, 0), as
// on Windows; without one, the first; nullptr for no monitor at all.
const MonitorAreas* primary_of(std::span<const MonitorAreas> monitors);

// The monitors of the virtual desktop; every read succeeds.
std::unique_ptr<Monitors> make_monitors();

}  // namespace platform::virtual_desktop
