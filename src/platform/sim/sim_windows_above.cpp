// What lies over a window on the simulated desktop: its top-level window,
// the window above it, its process and blending, and the nearest monitor.
#include <algorithm>

#include "platform/sim/sim_desktop_internal.hpp"

namespace platform::sim {

WindowHandle SimDesktopLayer::ancestor_root(WindowHandle window) {
  Scope s(*this);
  // Logged before a failure is taken, so a call made to fail still shows in the log.
  log("GetAncestor", window, s.pending);
  if (take_failure("GetAncestor", window)) return 0;
  const Win* w = known(window, s.pending);
  // The root answers itself here, since the climb below looks for a window whose parent is the
  // root and must not start from the root.
  if (!w || w->handle == root_) return w ? w->handle : 0;
  // Climbs until the parent is the root: for a button in a panel in a frame it stops at the frame.
  // A parent that can't be found ends the climb with 0, not with the last window reached.
  while (w->parent != root_) {
    const Win* parent = find(w->parent);
    if (!parent) return 0;
    w = parent;
  }
  return w->handle;
}

WindowHandle SimDesktopLayer::window_above(WindowHandle window) {
  Scope s(*this);
  log("GetWindow", window, s.pending);
  sweep_own(s.pending);
  if (take_failure("GetWindow", window)) return 0;
  const Win* w = known(window, s.pending);
  if (!w || w->handle == root_) return 0;
  const auto& list = siblings(w->parent);
  // Siblings run from topmost to bottommost, so the window above is the entry just before; the
  // first has none and gives 0.
  auto at = std::find(list.begin(), list.end(), window);
  return at == list.end() || at == list.begin() ? 0 : *(at - 1);
}

OsResult<std::uint32_t> SimDesktopLayer::window_process(WindowHandle window) {
  Scope s(*this);
  log("GetWindowThreadProcessId", window, s.pending);
  if (auto e = take_failure("GetWindowThreadProcessId", window)) return *e;
  const Win* w = known(window, s.pending);
  if (!w) return os_error(kErrorInvalidWindowHandle);
  return w->process;
}

// As on Windows, only a layered window whose blending was set can be read.
OsResult<LayeredAttributes> SimDesktopLayer::layered_attributes(WindowHandle window) {
  Scope s(*this);
  log("GetLayeredWindowAttributes", window, s.pending);
  if (auto e = take_failure("GetLayeredWindowAttributes", window)) return *e;
  const Win* w = known(window, s.pending);
  if (!w) return os_error(kErrorInvalidWindowHandle);
  if (!(w->ex_style & kExStyleLayered) || !w->layered) return os_error(kErrorInvalidParameter);
  return *w->layered;
}

// The monitor with the largest share of the rectangle; when none has any,
// the one closest to it.
OsResult<MonitorAreas> SimDesktopLayer::monitor_nearest(const ScreenRect& rect) {
  Scope s(*this);
  log("MonitorFromRect", 0, s.pending);
  if (auto e = take_failure("MonitorFromRect", 0)) return *e;
  // One method stands for two system calls, each logged and able to fail by itself; when the first
  // fails, the second is never logged.
  log("GetMonitorInfoW", 0, s.pending);
  if (auto e = take_failure("GetMonitorInfoW", 0)) return *e;
  // Without this, front() below would be called on an empty list.
  if (config_.monitors.empty()) return os_error(kErrorInvalidParameter);
  // Shared area in pixels, widened to 64 bits before subtracting so that far-apart coordinates
  // can't overflow. Both sides must be positive, or two negative ones would multiply into a false
  // area.
  auto overlap = [&](const ScreenRect& m) {
    const std::int64_t w = std::int64_t{std::min(m.right, rect.right)} - std::max(m.left, rect.left);
    const std::int64_t h = std::int64_t{std::min(m.bottom, rect.bottom)} - std::max(m.top, rect.top);
    return w > 0 && h > 0 ? w * h : 0;
  };
  // Squared distance between the nearest edges, enough for comparing: a rectangle starting at x
  // 2000, level with a monitor ending at 1920, gives 80 * 80 = 6400.
  auto gap = [&](const ScreenRect& m) {
    const std::int64_t dx =
        std::max<std::int64_t>({0, std::int64_t{m.left} - rect.right, std::int64_t{rect.left} - m.right});
    const std::int64_t dy =
        std::max<std::int64_t>({0, std::int64_t{m.top} - rect.bottom, std::int64_t{rect.top} - m.bottom});
    return dx * dx + dy * dy;
  };
  const MonitorAreas* best = &config_.monitors.front();
  for (const MonitorAreas& m : config_.monitors) {
    const std::int64_t a = overlap(m.full), b = overlap(best->full);
    // Distance counts only while both overlaps are 0. Both comparisons are strict, so on a tie the
    // monitor listed earlier stays.
    if (a > b || (a == b && a == 0 && gap(m.full) < gap(best->full))) best = &m;
  }
  return *best;
}

std::uint32_t SimDesktopLayer::current_process() { return kOwnProcess; }

}  // namespace platform::sim
