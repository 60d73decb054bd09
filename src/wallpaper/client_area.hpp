#pragma once
// Where a window's client area lies on the screen, in the calling thread's
// coordinates.
#include "base/result.hpp"
#include "platform/desktop_layer.hpp"

namespace wallpaper {

// The client rectangle moved by the screen position of the client origin;
// a failed read is "读取客户区失败: …" or "映射客户区原点失败: …".
base::Result<platform::ScreenRect> client_rect_on_screen(platform::DesktopLayer& layer, platform::WindowHandle window);

}  // namespace wallpaper
