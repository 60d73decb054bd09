#pragma once
// "wallpaper-pref.json": whether the tank was pressed into the desktop when
// the user last chose, so the next start presses it in again.
#include <filesystem>
#include <optional>
#include <string_view>

#include "base/result.hpp"
#include "shell/app.hpp"

namespace desktop {

inline constexpr std::string_view kWallpaperPrefFileName = "wallpaper-pref.json";

// In the local application-data folder, beside "tank-prefs.json".
base::Result<std::filesystem::path> wallpaper_pref_path(const shell::App& app);

// Replaces the file whole with {"enabled": enabled}; every failure is
// silent (the preference only steers the next start).
void save_wallpaper_pref(const shell::App& app, bool enabled);

// The stored choice; none when the file is missing, unreadable (too
// large, not a regular file) or malformed.
std::optional<bool> load_wallpaper_pref(const shell::App& app);

}  // namespace desktop
