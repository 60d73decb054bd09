/*
 * Finds where a window's client area lies on screen by reading its rectangle and its origin's
 * screen position, then shifting the edges by that origin. If either read fails, the error names
 * which one.
 */
#include "wallpaper/client_area.hpp"

#include "wallpaper/physical_pixels.hpp"
#include "wallpaper/wallpaper_geometry.hpp"

namespace wallpaper {
namespace {

constexpr const char* kClientReadFailed = "读取客户区失败";
constexpr const char* kClientOriginFailed = "映射客户区原点失败";

}  // namespace

base::Result<platform::ScreenRect> client_rect_on_screen(platform::DesktopLayer& layer, platform::WindowHandle window) {
  using Out = base::Result<platform::ScreenRect>;
  auto client = layer.client_rect(window);
  if (!client) return Out::failure(os_failure(kClientReadFailed, client.error()));
  auto origin = layer.client_origin(window);
  if (origin.failed()) return Out::failure(os_failure(kClientOriginFailed, origin.last_error));
  const platform::ScreenRect& c = client.value();
  const platform::Point& o = origin.value;
  using wallpaper_geometry::saturate_i32;
  // Each sum is made in 64 bits and then brought into 32-bit range, so an extreme edge does not
  // wrap; a left edge of 0 with an origin at -1920 gives -1920.
  return platform::ScreenRect{saturate_i32(std::int64_t{c.left} + o.x), saturate_i32(std::int64_t{c.top} + o.y),
                              saturate_i32(std::int64_t{c.right} + o.x), saturate_i32(std::int64_t{c.bottom} + o.y)};
}

}  // namespace wallpaper
