#pragma once
// Taking the tank window out of the desktop layer as the user asks for it:
// the session ends and the window becomes an ordinary interactive one
// again. The tank record and the window mode of its tier are the
// desktop's; the mode comes in as a call.
#include <functional>

#include "base/result.hpp"
#include "catlink/fish_glass.hpp"
#include "shell/app.hpp"
#include "shell/window.hpp"
#include "wallpaper/wallpaper_session.hpp"

namespace wallpaper {

inline constexpr const char* kRefreshStylesFailed = "刷新交互窗口样式失败";

// Gives the window the place and size of the tank's tier, not attached.
using ShowDetached = std::function<base::Status(shell::Window& window)>;

// Ends the session, repairs a window the desktop layer left behind (also
// when there was no session: a giant tank that is not attached; not for an
// attached mini tank, which its session gives back whole) through
// `show_detached`, and brings the window forward.
base::Status leave_desktop_window(shell::App& app, SessionSlot& session, catlink::CatGlass& cat_glass,
                                  shell::Window& window, bool attached_mini, const ShowDetached& show_detached);

}  // namespace wallpaper
