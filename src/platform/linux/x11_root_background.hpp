#pragma once
// The root window's background as X desktops and wallpaper setters publish
// it: a pixmap named by the root's _XROOTPMAP_ID (or ESETROOT_PMAP_ID)
// property, read back as a PNG file, and a watch over those properties.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/wallpaper_settings.hpp"

namespace platform::linux_x11 {

// A published pixmap larger than this is not read.
inline constexpr std::uint32_t kMaxRootPictureSide = 16384;
inline constexpr std::uint64_t kMaxRootPicturePixels = 8192ull * 4608ull;

// Reads on the calling thread's own connection. An error when nothing is
// published, the pixmap is gone (BadPixmap), too large, or of a depth
// other than 24 or 32 bits.
OsResult<std::string> read_root_background_png();

// A connection of the watch's own listening for changes of either property
// on the root; null without a display.
std::unique_ptr<RootBackgroundWatch> make_root_background_watch();

}  // namespace platform::linux_x11
