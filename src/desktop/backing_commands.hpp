#pragma once
// The wallpaper backing behind the attached mini tank as the tank record
// holds it: switching it on or off, and the page's question for the
// backdrop, answered by the wallpaper module from the record's facts.
#include "commands/dispatcher.hpp"
#include "desktop/tank_commands.hpp"
#include "shell/app.hpp"

namespace desktop {

inline constexpr const char* kBackingOnlyMini = "壁纸背景垫底仅适用于迷你缸";

// Mini tier only; raises the revision and announces the state even when the
// value stays. Not saved across runs.
TankResult set_wallpaper_backing(shell::App& app, bool enabled);

// `set_wallpaper_backing` and `get_mini_wallpaper_backing`.
void register_wallpaper_backing_commands(commands::CommandRegistry& registry);

}  // namespace desktop
