#pragma once
// The monitors of the desktop as the host needs them: the primary one's
// full and work rectangles, every monitor's work rectangle, and the
// system's DPI. All rectangles are in physical pixels.
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "platform/screen_rect.hpp"

namespace platform {

struct MonitorAreas {
  ScreenRect full;
  ScreenRect work;  // without the taskbar and other reserved edges
};

class Monitors {
 public:
  virtual ~Monitors() = default;
  // The primary monitor, or the system's reason it cannot be read.
  virtual base::Result<MonitorAreas> primary() = 0;
  // Each monitor's work rectangle in the system's enumeration order; a
  // monitor that cannot be read is left out.
  virtual std::vector<ScreenRect> work_areas() = 0;
  // Dots per inch of the system (96 at 100 % scaling).
  virtual unsigned system_dpi() = 0;
};

// A system call's failure as the host shows it: the system's text, then
// " (os error ", the code and ")".
inline std::string os_error_text(std::string_view text, int code) {
  return std::string(text) + " (os error " + std::to_string(code) + ")";
}

}  // namespace platform
