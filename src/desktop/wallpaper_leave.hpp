#pragma once
// Taking the tank out of the desktop layer as the user asks for it: the
// session ends, the window becomes an ordinary one of its tier again and
// the tank state says so.
#include "desktop/tank_commands.hpp"
#include "shell/app.hpp"

namespace desktop {

inline constexpr const char* kRefreshStylesFailed = "刷新交互窗口样式失败";

// Ends the session, repairs a window the desktop layer left behind (also
// when there was no session: a giant tank that is not attached), brings the
// tank forward, stores "not attached" and answers the new state. A failure
// after the session ended leaves the tank state as it was; running it
// again completes the leave.
TankResult leave_wallpaper_mode(shell::App& app);

}  // namespace desktop
