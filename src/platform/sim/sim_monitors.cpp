/*
 * Answers questions about monitors and DPI from values held in memory. Every method takes the same
 * mutex, so a test may change the layout while another thread reads it. The two monitor queries
 * ask the failure script first and read the list only when no failure is due, while the DPI query
 * has no scripted failure.
 */
#include "platform/sim/sim_monitors.hpp"

#include <utility>

#include "platform/virtual_desktop/virtual_desktop.hpp"

namespace platform::sim {

SimMonitors::SimMonitors(std::vector<SimMonitor> monitors, unsigned dpi) : monitors_(std::move(monitors)), dpi_(dpi) {}

base::Result<MonitorAreas> SimMonitors::primary() {
  std::lock_guard<std::mutex> g(mutex_);
  if (auto failure = failures_.take("GetMonitorInfoW"))
    return base::Result<MonitorAreas>::failure(os_error_text(failure->text, failure->code));
  const MonitorAreas* primary = virtual_desktop::primary_of(monitors_);
  // Having no monitor to choose is reported as an error, not as an empty area.
  if (!primary) return base::Result<MonitorAreas>::failure(os_error_text("There is no monitor.", 1461));
  return *primary;
}

std::vector<ScreenRect> SimMonitors::work_areas() {
  std::lock_guard<std::mutex> g(mutex_);
  std::vector<ScreenRect> areas;
  // The return type has no room for an error, so a failed enumeration looks like a desktop without
  // monitors.
  if (failures_.take("EnumDisplayMonitors")) return areas;
  for (const SimMonitor& m : monitors_) {
    // The failure is asked for once per monitor. With two monitors and one scripted failure, the
    // first is left out and the second is still listed.
    if (failures_.take("GetMonitorInfoW")) continue;
    areas.push_back(m.work);
  }
  return areas;
}

unsigned SimMonitors::system_dpi() {
  std::lock_guard<std::mutex> g(mutex_);
  return dpi_;
}

void SimMonitors::fail(const std::string& call, int code, std::string text, int times) {
  std::lock_guard<std::mutex> g(mutex_);
  failures_.fail(call, code, std::move(text), times);
}

void SimMonitors::set_monitors(std::vector<SimMonitor> monitors) {
  std::lock_guard<std::mutex> g(mutex_);
  monitors_ = std::move(monitors);
}

void SimMonitors::set_dpi(unsigned dpi) {
  std::lock_guard<std::mutex> g(mutex_);
  dpi_ = dpi;
}

int SimMonitors::calls(const std::string& call) const {
  std::lock_guard<std::mutex> g(mutex_);
  return failures_.calls(call);
}

std::unique_ptr<SimMonitors> make_default_monitors() {
  return std::make_unique<SimMonitors>(virtual_desktop::layout(), virtual_desktop::kDpi);
}

}  // namespace platform::sim
