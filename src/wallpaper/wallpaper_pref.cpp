#include "wallpaper/wallpaper_pref.hpp"

#include "platform/files.hpp"

namespace wallpaper {

base::Result<std::filesystem::path> wallpaper_pref_path(const shell::App& app) {
  auto folder = app.local_data_dir();
  if (!folder) return folder;
  return folder.value() / kWallpaperPrefFileName;
}

void save_wallpaper_pref(const shell::App& app, const WallpaperPrefFormat& format, bool enabled) {
  auto path = wallpaper_pref_path(app);
  if (!path) return;
  // Through a temporary file: a write cut short leaves the last choice,
  // never a file the next start cannot read.
  (void)platform::write_file_atomically(path.value(), format.text(enabled), platform::LinkPolicy::follow_to_own_file);
}

std::optional<bool> load_wallpaper_pref(const shell::App& app, const WallpaperPrefFormat& format) {
  auto path = wallpaper_pref_path(app);
  if (!path) return std::nullopt;
  auto text = platform::read_file_limited(path.value(), format.max_bytes);
  if (!text || !text->has_value()) return std::nullopt;
  return format.parse(**text);
}

}  // namespace wallpaper
