#include "wallpaper/wallpaper_backdrop.hpp"

#include <array>
#include <system_error>
#include <utility>
#include <vector>

#include "base/base64.hpp"
#include "platform/files.hpp"
#include "wallpaper/client_area.hpp"
#include "wallpaper/physical_pixels.hpp"
#include "wallpaper/picture_size.hpp"

namespace wallpaper {
namespace {

namespace fs = std::filesystem;
using platform::ScreenRect;

struct StyleRow {
  std::string_view value;
  std::string_view style;
};
constexpr std::array<StyleRow, 4> kStyles{{{"10", "fill"}, {"6", "fit"}, {"2", "stretch"}, {"22", "span"}}};

base::Json rect_json(const ScreenRect& r) { return base::Json::array({r.left, r.top, r.right, r.bottom}); }

struct Screens {
  ScreenRect viewport;
  std::vector<ScreenRect> surfaces;
  std::string colour;
};

// Steps that read window and screen geometry, all in physical pixels.
std::optional<Screens> read_screens(platform::DesktopLayer& layer, platform::WallpaperSettings& settings,
                                    platform::WindowHandle tank_window, platform::WindowHandle worker_w,
                                    const std::string& style) {
  PhysicalPixelScope scope(layer);
  if (!scope.entered()) return std::nullopt;
  if (layer.ancestor_parent(tank_window) != worker_w) return std::nullopt;
  auto viewport = client_rect_on_screen(layer, tank_window);
  if (!viewport) return std::nullopt;
  Screens screens{viewport.value(), {}, {}};
  if (style == "tile" || style == "span") {
    auto whole = settings.virtual_screen();
    if (!whole) return std::nullopt;
    screens.surfaces.push_back(whole.value());
  } else {
    auto monitors = settings.monitor_rects();
    if (!monitors) return std::nullopt;
    screens.surfaces = monitors.value();
  }
  screens.colour = background_colour_text(settings.background_colour());
  return screens;
}

// The picture as a data URL, from the cache while the file is unchanged.
std::shared_ptr<const std::string> picture_data_url(const fs::path& path, BackdropImageCache& cache) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error || !fs::is_regular_file(status)) return nullptr;
  const std::uintmax_t length = fs::file_size(path, error);
  if (error) return nullptr;
  const fs::file_time_type written = fs::last_write_time(path, error);
  if (error) return nullptr;
  {
    auto entry = cache.lock();
    if (*entry && (*entry)->path == path && (*entry)->length == length && (*entry)->written == written)
      return (*entry)->data_url;
  }
  // Bounded by itself: a file that grows after the look above is still
  // never read past the limit.
  auto bytes = platform::read_file_limited(path, kMaxWallpaperBytes);
  if (!bytes || !bytes.value()) return nullptr;
  const std::string& data = *bytes.value();
  const std::optional<std::string> type = sniff_image_type(data);
  if (!type) return nullptr;
  // The page would decode it whole: a picture too large for that, or whose
  // size cannot be read, is treated as one that cannot be read at all.
  const std::optional<PictureSize> size = picture_size(*type, data);
  if (!size || !picture_size_allowed(*size)) return nullptr;
  auto url = std::make_shared<const std::string>("data:image/" + *type + ";base64," + base::base64_encode(data));
  *cache.lock() = BackdropImage{path, length, written, url};
  return url;
}

// The picture the settings name, when there is one that can be read.
std::shared_ptr<const std::string> settings_picture(platform::WallpaperSettings& settings, BackdropImageCache& cache) {
  const platform::OsResult<std::string> file = settings.wallpaper_file();
  if (!file || file.value().empty()) return nullptr;
  return picture_data_url(fs::path(file.value()), cache);
}

// The published root background, bounded like a picture file.
std::shared_ptr<const std::string> root_picture(platform::WallpaperSettings& settings) {
  const platform::OsResult<std::string> png = settings.root_background_png();
  if (!png || png.value().size() > kMaxWallpaperBytes) return nullptr;
  const std::string& data = png.value();
  if (sniff_image_type(data) != "png") return nullptr;
  const std::optional<PictureSize> size = picture_size("png", data);
  if (!size || !picture_size_allowed(*size)) return nullptr;
  return std::make_shared<const std::string>("data:image/png;base64," + base::base64_encode(data));
}

}  // namespace

std::string wallpaper_style(platform::WallpaperSettings& settings) {
  if (settings.desktop_value("TileWallpaper") == "1") return "tile";
  const std::optional<std::string> value = settings.desktop_value("WallpaperStyle");
  for (const StyleRow& row : kStyles)
    if (value == row.value) return std::string(row.style);
  return "center";
}

std::string background_colour_text(std::uint32_t colour) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text = "#";
  for (int shift : {0, 8, 16}) {
    const unsigned channel = colour >> shift & 0xFF;
    text.push_back(kDigits[channel >> 4]);
    text.push_back(kDigits[channel & 0xF]);
  }
  return text;
}

std::optional<std::string> sniff_image_type(std::string_view bytes) {
  constexpr std::string_view kPng("\x89PNG\r\n\x1a\n", 8);
  if (bytes.starts_with(kPng)) return "png";
  if (bytes.starts_with("\xFF\xD8\xFF")) return "jpeg";
  if (bytes.starts_with("BM")) return "bmp";
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return "gif";
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") return "webp";
  return std::nullopt;
}

BackdropImageCache& process_backdrop_cache() {
  static BackdropImageCache cache{"wallpaper image"};
  return cache;
}

std::optional<base::Json> capture_wallpaper_backdrop(platform::DesktopLayer& layer,
                                                     platform::WallpaperSettings& settings,
                                                     platform::WindowHandle tank_window,
                                                     platform::WindowHandle worker_w, BackdropImageCache& cache) {
  // The desktop's own settings first; without a picture there that can be
  // read, the one an X desktop published on the root, which it tiles from
  // the screen's corner.
  std::shared_ptr<const std::string> data_url = settings_picture(settings, cache);
  const std::string style = data_url ? wallpaper_style(settings) : "tile";
  const std::optional<Screens> screens = read_screens(layer, settings, tank_window, worker_w, style);
  if (!screens) return std::nullopt;
  if (!data_url) data_url = root_picture(settings);
  if (!data_url) return std::nullopt;

  base::Json surfaces = base::Json::array();
  for (const ScreenRect& s : screens->surfaces) surfaces.push_back(rect_json(s));
  base::Json backdrop = base::Json::object();
  backdrop["viewport"] = rect_json(screens->viewport);
  backdrop["surfaces"] = std::move(surfaces);
  backdrop["style"] = style;
  backdrop["color"] = screens->colour;
  backdrop["dataUrl"] = *data_url;
  return backdrop;
}

}  // namespace wallpaper
