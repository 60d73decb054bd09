/*
 * Turns the built-in picture and the current desktop state into a tray icon. What can fail on its
 * own, the menu and the picture, is tried before the shell is asked for the icon, and the menu
 * record enters the shared state last.
 */
#include "app/tray_setup.hpp"

#include <utility>

#include "app/asset_table.hpp"
#include "app/tray_actions.hpp"
#include "desktop/language.hpp"
#include "desktop/state.hpp"
#include "desktop/tray.hpp"
#include "platform/png_image.hpp"
#include "shell/assets.hpp"

namespace app {

base::Result<std::string> tray_image_png() {
  base::Result<std::string> png = shell::decompress_asset(generated_default_icon());
  if (!png) return base::Result<std::string>::failure("tray image: " + png.error());
  return png;
}

base::Status create_tray(shell::App& app, const std::string& png) {
  desktop::State& state = app.state<desktop::State>();
  const std::uint8_t language = desktop::ui_language(state);
  base::Result<desktop::TrayMenu> menu = desktop::build_tray_menu(desktop::tank_state_snapshot(state), language);
  if (!menu) return base::Status::failure(menu.error());
  // The decoded pixels are dropped: this only proves that the bytes decode, and the record below
  // carries the PNG itself.
  if (base::Result<platform::RgbaImage> image = platform::decode_png(png); !image)
    return base::Status::failure("tray image: " + image.error());

  shell::TrayIconRecord record;
  record.id = desktop::kTrayIconId;
  record.png = png;
  record.tooltip = desktop::tray_tooltip_text(language, 0);
  // Copied, because the whole menu is moved into the state further down.
  record.menu = menu->menu;
  record.menu_on_left_click = false;
  shell::TrayHandlers handlers{on_tray_menu_event, on_tray_icon_event};
  // On failure the function returns before the state's tray slot is written, so the slot keeps
  // what it held.
  if (auto icon = app.create_tray_icon(record, std::move(handlers)); !icon) return base::Status::failure(icon.error());
  *state.tray.lock() = std::move(menu.value());
  return base::Status::success();
}

}  // namespace app
