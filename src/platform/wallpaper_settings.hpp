#pragma once
// The desktop wallpaper as the system keeps it: the picture file, how it is
// laid out ("Control Panel\Desktop" values), the background colour behind
// it, and the screen areas it is painted on. All rectangles are physical
// pixels.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop_layer.hpp"

namespace platform {

class WallpaperSettings {
 public:
  virtual ~WallpaperSettings() = default;
  // A string value of the current user's "Control Panel\Desktop" key
  // ("TileWallpaper", "WallpaperStyle"); none when missing, unreadable or
  // longer than 32 characters.
  virtual std::optional<std::string> desktop_value(const std::string& name) = 0;
  // SPI_GETDESKWALLPAPER: the picture's path; empty for none.
  virtual OsResult<std::string> wallpaper_file() = 0;
  // GetSysColor(COLOR_BACKGROUND): 0x00BBGGRR.
  virtual std::uint32_t background_colour() = 0;
  // The rectangle around every monitor (SM_XVIRTUALSCREEN ...).
  virtual OsResult<ScreenRect> virtual_screen() = 0;
  // Each monitor's full rectangle in enumeration order.
  virtual OsResult<std::vector<ScreenRect>> monitor_rects() = 0;
};

}  // namespace platform
