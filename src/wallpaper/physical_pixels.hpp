#pragma once
// Geometry of the mini tank is read and written in physical pixels: the
// calling thread is switched to per-monitor DPI awareness for the scope of
// the work and switched back on every path out of it.
#include <optional>
#include <string>

#include "base/result.hpp"
#include "platform/desktop_layer.hpp"

namespace wallpaper {

inline constexpr const char* kPhysicalPixelsFailed = "切换物理像素坐标失败";

// A Win32-style step failure: the step's message, then ": " and the
// system's text with its code.
std::string os_failure(const std::string& message, const platform::OsError& error);

class PhysicalPixelScope {
 public:
  // Switches the thread; `entered()` says whether it worked, `error()` is
  // "切换物理像素坐标失败: …" when it did not.
  explicit PhysicalPixelScope(platform::DesktopLayer& layer);
  ~PhysicalPixelScope();
  PhysicalPixelScope(const PhysicalPixelScope&) = delete;
  PhysicalPixelScope& operator=(const PhysicalPixelScope&) = delete;

  bool entered() const { return previous_.has_value(); }
  base::Status status() const;

 private:
  platform::DesktopLayer& layer_;
  std::optional<platform::DpiContext> previous_;
  std::string error_;
};

}  // namespace wallpaper
