#include "desktop/tray.hpp"

namespace desktop {

// Placeholders until the tray menu is built.
std::string tray_tooltip_text(std::uint8_t, std::uint8_t) { return "Marevo"; }
base::Status rebuild_tray_menu(shell::App&) { return base::Status::success(); }

}  // namespace desktop
