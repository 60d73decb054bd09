#include "desktop/wallpaper_pref.hpp"

#include "desktop/autostart.hpp"
#include "platform/files.hpp"

namespace desktop {

base::Result<std::filesystem::path> wallpaper_pref_path(const shell::App& app) {
  auto folder = app.local_data_dir();
  if (!folder) return folder;
  return folder.value() / kWallpaperPrefFileName;
}

void save_wallpaper_pref(const shell::App& app, bool enabled) {
  auto path = wallpaper_pref_path(app);
  if (!path) return;
  // Through a temporary file: a write cut short leaves the last choice,
  // never a file the next start cannot read.
  (void)platform::write_file_atomically(path.value(), autostart_pref_text(AutostartPref{enabled}),
                                        platform::LinkPolicy::follow_to_own_file);
}

std::optional<bool> load_wallpaper_pref(const shell::App& app) {
  auto path = wallpaper_pref_path(app);
  if (!path) return std::nullopt;
  auto text = platform::read_file_limited(path.value(), kMaxAutostartFileBytes);
  if (!text || !text->has_value()) return std::nullopt;
  auto pref = parse_autostart_pref(**text);
  if (!pref) return std::nullopt;
  return pref->enabled;
}

}  // namespace desktop
