#pragma once
// The tray icon's menu: built from the tank state in the host's language,
// rebuilt when its shape changes, and updated in place otherwise. The icon
// lives on the UI thread; so does everything here that touches it.
#include <cstdint>
#include <string>

#include "base/result.hpp"
#include "desktop/tank_state.hpp"
#include "desktop/tray_menu.hpp"
#include "shell/app.hpp"

namespace desktop {

// "Marevo · " and the fish count in the language.
std::string tray_tooltip_text(std::uint8_t language, std::uint8_t count);

// "Marevo · " and the name of the tier in the language.
std::string tray_tier_tooltip_text(std::uint8_t language, TankTier tier);

// The menu for this tank state in the language, with the ids the in-place
// updates address. A text missing from the host's texts fails.
base::Result<TrayMenu> build_tray_menu(const TankState& tank, std::uint8_t language);

// Without a tray icon, success at once; otherwise a new menu in the host's
// language, the fish-count tooltip, and a new menu record.
base::Status rebuild_tray_menu(shell::App& app);

// Brings the menu in line with `tank`: a rebuild when its shape no longer
// fits, then checks, enables and texts in place. Failures are ignored.
void sync_tray_menu(shell::App& app, const TankState& tank);

// The tray half of refresh_tray_and_emit: the menu as above, then the
// tier's tooltip. Off the UI thread it is posted there with a fresh
// snapshot.
void refresh_tray(shell::App& app, const TankState& tank);

}  // namespace desktop
