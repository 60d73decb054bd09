#pragma once
// The desktop wallpaper behind the attached mini tank: the picture, how the
// system lays it out and where, read off the UI thread so the tank page
// can paint it under the aquarium.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/guarded.hpp"
#include "base/json.hpp"
#include "platform/desktop_layer.hpp"
#include "platform/wallpaper_settings.hpp"

namespace wallpaper {

// A longer picture is never encoded.
inline constexpr std::size_t kMaxWallpaperBytes = 32 * 1024 * 1024;

// "tile", "fill", "fit", "stretch", "span" or "center".
std::string wallpaper_style(platform::WallpaperSettings& settings);

// 0x00BBGGRR as "#rrggbb".
std::string background_colour_text(std::uint32_t colour);

// "png", "jpeg", "bmp", "gif" or "webp" by the file's first bytes; none for
// anything else.
std::optional<std::string> sniff_image_type(std::string_view bytes);

// The last picture encoded, reused while the file's path, length and
// last-write time stay the same.
struct BackdropImage {
  std::filesystem::path path;
  std::uintmax_t length = 0;
  std::filesystem::file_time_type written;
  std::shared_ptr<const std::string> data_url;
};
using BackdropImageCache = base::Guarded<std::optional<BackdropImage>>;

// The one cache the program keeps.
BackdropImageCache& process_backdrop_cache();

// The `Backdrop` reply {viewport, surfaces, style, color, dataUrl} for the
// tank window pressed into `worker_w`: the settings' picture, or when they
// name none that can be read the published root background, tiled over
// the whole screen. None when the tank has left it or anything on the way
// cannot be read.
std::optional<base::Json> capture_wallpaper_backdrop(platform::DesktopLayer& layer,
                                                     platform::WallpaperSettings& settings,
                                                     platform::WindowHandle tank_window,
                                                     platform::WindowHandle worker_w,
                                                     BackdropImageCache& cache = process_backdrop_cache());

}  // namespace wallpaper
