#pragma once
// Pressing the tank into the desktop wallpaper from a page, the tray or a
// tier switch's rollback, and taking it out again through the same command.
#include "base/result.hpp"
#include "commands/dispatcher.hpp"
#include "desktop/state.hpp"
#include "desktop/tank_state.hpp"
#include "shell/app.hpp"
#include "shell/window.hpp"

namespace desktop {

inline constexpr const char* kLargeCannotAttach = "2 阶大缸不可压入桌面壁纸。";

// Attached: presses the tank into the desktop for its tier and answers the
// new state (the current one when it is attached already). Not attached:
// takes it out when there is anything to take out.
base::Result<TankState> set_wallpaper_attachment(shell::App& app, bool attached);

// Presses `window` into the desktop layer for `tier` and stores the
// session; the tank state is the caller's to change.
base::Status attach_tank_window(shell::App& app, shell::Window& window, TankTier tier);

// `set_wallpaper_attachment` and `enter_wallpaper_mode`.
// The tank record after a successful attach: attached, click-through,
// desktop coverage, the giant tank immersive; revision + 1.
void mark_tank_attached(State& state);

void register_wallpaper_attachment_commands(commands::CommandRegistry& registry);

}  // namespace desktop
