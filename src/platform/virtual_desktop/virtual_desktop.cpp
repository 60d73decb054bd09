/*
 * Builds the virtual desktop's platform objects, with layout() as the one source of their monitor
 * geometry. The monitor reader, the simulated desktop and the wallpaper settings each take a copy
 * from it, so a change there reaches all three. Each make function gives its caller sole ownership
 * of a new object.
 */
#include "platform/virtual_desktop/virtual_desktop.hpp"

#include <utility>

#include "platform/sim/sim_desktop_layer.hpp"
#include "platform/sim/sim_session_state.hpp"
#include "platform/sim/sim_wallpaper_settings.hpp"

namespace platform::virtual_desktop {
namespace {

class VirtualMonitors final : public Monitors {
 public:
  // The dereference relies on layout() holding at least one monitor.
  base::Result<MonitorAreas> primary() override { return *primary_of(monitors_); }
  std::vector<ScreenRect> work_areas() override {
    std::vector<ScreenRect> areas;
    for (const MonitorAreas& m : monitors_) areas.push_back(m.work);
    return areas;
  }
  unsigned system_dpi() override { return kDpi; }

 private:
  const std::vector<MonitorAreas> monitors_ = layout();
};

}  // namespace

std::vector<MonitorAreas> layout() { return {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}}; }

// The result points into the caller's storage and lasts no longer than that.
const MonitorAreas* primary_of(std::span<const MonitorAreas> monitors) {
  for (const MonitorAreas& m : monitors) {
    // Right and bottom edges are exclusive: a monitor spanning x -1920 to 0 does not hold the
    // origin.
    if (m.full.left <= 0 && 0 < m.full.right && m.full.top <= 0 && 0 < m.full.bottom) return &m;
  }
  return monitors.empty() ? nullptr : &monitors.front();
}

std::unique_ptr<Monitors> make_monitors() { return std::make_unique<VirtualMonitors>(); }

std::unique_ptr<DesktopLayer> make_desktop_layer() {
  sim::SimDesktopConfig config;
  config.layout = sim::ExplorerLayout::IconsInWorkerW;
  config.monitors = layout();
  config.dpi = kDpi;
  return std::make_unique<sim::SimDesktopLayer>(std::move(config));
}

std::unique_ptr<SessionState> make_session_state() { return std::make_unique<sim::SimSessionState>(); }

std::unique_ptr<WallpaperSettings> make_wallpaper_settings() {
  sim::SimWallpaperConfig config;
  config.monitors.clear();
  for (const MonitorAreas& m : layout()) config.monitors.push_back(m.full);
  // One monitor's rectangle is the whole virtual screen only while layout() has a single entry.
  config.virtual_screen = config.monitors.front();
  return std::make_unique<sim::SimWallpaperSettings>(std::move(config));
}

}  // namespace platform::virtual_desktop
