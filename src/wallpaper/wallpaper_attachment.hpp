#pragma once
// The tank window's own steps of pressing it into the desktop wallpaper,
// from a page, the tray, a tier switch's rollback or a re-attach after a
// start. The tank record and its tiers are the desktop's.
#include "base/result.hpp"
#include "shell/app.hpp"
#include "shell/window.hpp"
#include "wallpaper/wallpaper_session.hpp"

namespace wallpaper {

// Presses `window` into the desktop layer (the mini tank's way when `mini`)
// and stores the session in `session`.
base::Status attach_window(shell::App& app, SessionSlot& session, shell::Window& window, bool mini);

// The giant tank is taken off the top band and made to take clicks before
// it goes under the icons.
base::Status release_giant_window(shell::Window& window);

}  // namespace wallpaper
