#pragma once
// The simulated desktop's wallpaper settings for tests and the browser
// shell: the "Control Panel\Desktop" values, the picture path, the
// background colour, the virtual screen, the monitors and the published
// root background, with scripted failures of the calls behind them
// ("RegQueryValueExW", "SystemParametersInfoW", "GetSystemMetrics",
// "EnumDisplayMonitors", "XGetImage").
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/scripted_failures.hpp"
#include "platform/wallpaper_settings.hpp"

namespace platform::sim {

struct SimWallpaperConfig {
  std::map<std::string, std::string> desktop_values;
  std::string wallpaper_file;
  std::uint32_t background_colour = 0;  // 0x00BBGGRR
  ScreenRect virtual_screen{0, 0, 1920, 1080};
  std::vector<ScreenRect> monitors{{0, 0, 1920, 1080}};
  std::optional<std::string> root_background_png;  // none: nothing published
};

class SimWallpaperSettings final : public WallpaperSettings {
 public:
  explicit SimWallpaperSettings(SimWallpaperConfig config = {});

  std::optional<std::string> desktop_value(const std::string& name) override;
  OsResult<std::string> wallpaper_file() override;
  std::uint32_t background_colour() override;
  OsResult<ScreenRect> virtual_screen() override;
  OsResult<std::vector<ScreenRect>> monitor_rects() override;
  OsResult<std::string> root_background_png() override;
  std::unique_ptr<RootBackgroundWatch> watch_root_background() override;

  // A value of none removes it.
  void set_desktop_value(const std::string& name, std::optional<std::string> value);
  void set_wallpaper_file(std::string path);
  void set_background_colour(std::uint32_t colour);
  // The virtual screen and the monitors it surrounds.
  void set_screens(ScreenRect virtual_screen, std::vector<ScreenRect> monitors);
  // Publishes a picture (none: takes it away), as a desktop setting its
  // background does; every watch sees the change.
  void set_root_background(std::optional<std::string> png);

  // Makes the next `times` calls of `call` fail with the system's `code` and
  // `text`; a negative count fails every call from now on, 0 ends it.
  void fail(const std::string& call, int code, std::string text, int times = 1);
  int calls(const std::string& call) const;

 private:
  mutable std::mutex mutex_;
  SimWallpaperConfig config_;
  ScriptedFailures failures_;
  std::shared_ptr<std::atomic<int>> publications_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace platform::sim
