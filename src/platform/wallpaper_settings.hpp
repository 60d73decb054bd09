#pragma once
// The desktop wallpaper as the system keeps it: the picture file, how it is
// laid out ("Control Panel\Desktop" values), the background colour behind
// it, and the screen areas it is painted on; and the picture a desktop
// without such settings publishes as the root window's background. All
// rectangles are physical pixels.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop_layer.hpp"

namespace platform {

// Tells when a desktop publishes a new root background picture.
class RootBackgroundWatch {
 public:
  virtual ~RootBackgroundWatch() = default;
  // Whether the picture was published again since the watch began or since
  // the last call; never blocks.
  virtual bool changed() = 0;
};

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
  // The picture the desktop keeps as the root window's background
  // (_XROOTPMAP_ID, else ESETROOT_PMAP_ID), at the screen's top left and
  // at its own size, encoded as a PNG file; an error when none is
  // published or it cannot be read.
  virtual OsResult<std::string> root_background_png() = 0;
  // A watch over that picture for the calling thread; null when it cannot
  // be watched.
  virtual std::unique_ptr<RootBackgroundWatch> watch_root_background() = 0;
};

}  // namespace platform
