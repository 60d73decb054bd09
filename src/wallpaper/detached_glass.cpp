/*
 * Turns a tank window's on-screen rectangle into a detached glass record in the sync folder,
 * giving up quietly when an input is missing.
 */
#include "wallpaper/detached_glass.hpp"

#include "catlink/sync_folder.hpp"
#include "wallpaper/wallpaper_watcher.hpp"

namespace wallpaper {

void write_detached_fish_glass(shell::App& app, catlink::CatGlass& cat_glass, platform::WindowHandle tank_window) {
  // Checked first, so without a folder the window is not even queried.
  const auto folder = catlink::sync_dir_unchecked();
  if (!folder) return;
  const auto rect = physical_client_rect(app.state<platform::DesktopLayer>(), tank_window);
  if (!rect) return;
  (void)catlink::write_detached_glass(*folder, cat_glass, catlink::pixel_rect_of(*rect),
                                      catlink::system_glass_source());
}

}  // namespace wallpaper
