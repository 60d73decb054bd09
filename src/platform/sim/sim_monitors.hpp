#pragma once
// The simulated desktop's monitors for tests: a list of monitors with their
// work areas and the system DPI, as Windows reports them, with scripted
// failures of the two monitor calls ("GetMonitorInfoW",
// "EnumDisplayMonitors").
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/monitors.hpp"
#include "platform/sim/scripted_failures.hpp"

namespace platform::sim {

using SimMonitor = MonitorAreas;

class SimMonitors final : public Monitors {
 public:
  // The primary monitor is the one whose rectangle holds (0, 0), as on
  // Windows; without one, the first.
  explicit SimMonitors(std::vector<SimMonitor> monitors, unsigned dpi = 96);

  base::Result<MonitorAreas> primary() override;
  std::vector<ScreenRect> work_areas() override;
  unsigned system_dpi() override;

  // Makes the next `times` calls of `call` fail with the system's `code` and
  // `text`; a negative count fails every call from now on.
  void fail(const std::string& call, int code, std::string text, int times = 1);
  void set_monitors(std::vector<SimMonitor> monitors);
  void set_dpi(unsigned dpi);
  // How often each call was made.
  int calls(const std::string& call) const;

 private:
  mutable std::mutex mutex_;
  std::vector<SimMonitor> monitors_;
  unsigned dpi_;
  ScriptedFailures failures_;
};

// The virtual desktop's layout: one 1920 x 1080 monitor with a 40-pixel
// taskbar along its bottom, at 96 DPI.
std::unique_ptr<SimMonitors> make_default_monitors();

}  // namespace platform::sim
