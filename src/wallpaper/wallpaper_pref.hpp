#pragma once
// "wallpaper-pref.json": whether the tank was pressed into the desktop when
// the user last chose, so the next start presses it in again. The record's
// form is the one the desktop's autostart choice is stored in; it comes in
// through WallpaperPrefFormat.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "shell/app.hpp"

namespace wallpaper {

inline constexpr std::string_view kWallpaperPrefFileName = "wallpaper-pref.json";

// How the choice is written and read back.
struct WallpaperPrefFormat {
  std::function<std::string(bool enabled)> text;
  // The stored choice; none when the text is malformed.
  std::function<std::optional<bool>(std::string_view text)> parse;
  // Larger files are unreadable.
  std::size_t max_bytes = 0;
};

// In the local application-data folder, beside "tank-prefs.json".
base::Result<std::filesystem::path> wallpaper_pref_path(const shell::App& app);

// Replaces the file whole with the choice; every failure is silent (the
// preference only steers the next start).
void save_wallpaper_pref(const shell::App& app, const WallpaperPrefFormat& format, bool enabled);

// The stored choice; none when the file is missing, unreadable (too
// large, not a regular file) or malformed.
std::optional<bool> load_wallpaper_pref(const shell::App& app, const WallpaperPrefFormat& format);

}  // namespace wallpaper
