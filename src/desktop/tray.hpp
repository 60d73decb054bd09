#pragma once
// The tray icon's menu: built from the tank state in the host's language,
// rebuilt when its shape changes, and updated in place otherwise.
#include <cstdint>
#include <string>

#include "base/result.hpp"
#include "shell/app.hpp"

namespace desktop {

// "Marevo · " and the fish count in the language.
std::string tray_tooltip_text(std::uint8_t language, std::uint8_t count);

// Without a tray icon, success at once; otherwise a new menu in the host's
// language, the fish-count tooltip, and a new menu record.
base::Status rebuild_tray_menu(shell::App& app);

}  // namespace desktop
