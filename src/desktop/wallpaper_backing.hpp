#pragma once
// The wallpaper painted behind the attached mini tank: switching it on or
// off, and the page's question for the current backdrop.
#include <string_view>

#include "base/json.hpp"
#include "commands/dispatcher.hpp"
#include "desktop/tank_commands.hpp"
#include "shell/app.hpp"

namespace desktop {

inline constexpr const char* kBackingOnlyMini = "壁纸背景垫底仅适用于迷你缸";

// Mini tier only; raises the revision and announces the state even when the
// value stays. Not saved across runs.
TankResult set_wallpaper_backing(shell::App& app, bool enabled);

// The backdrop for the tank window ("main") while the mini tank is attached
// with the backing on; null otherwise or when it cannot be read. Reads
// windows and files: run it off the UI thread.
base::Json get_mini_wallpaper_backing(shell::App& app, std::string_view window);

void register_wallpaper_backing_commands(commands::CommandRegistry& registry);

}  // namespace desktop
