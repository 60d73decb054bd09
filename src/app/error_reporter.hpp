#pragma once
// How work with no page to answer shows a failure: the tank page's error
// line, the tray icon's tooltip, and standard error (a report made before
// either exists, or that a later refresh replaces, is still seen there).
#include <string>

#include "desktop/tray_menu.hpp"
#include "shell/app.hpp"

namespace app {

inline constexpr const char* kTrayIconId = desktop::kTrayIconId;

// From any thread; never fails.
void emit_wallpaper_error(shell::App& app, std::string message);

}  // namespace app
