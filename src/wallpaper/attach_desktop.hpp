#pragma once
// Pressing the tank window into the desktop layer.
#include "base/result.hpp"
#include "platform/desktop_layer.hpp"
#include "shell/app.hpp"
#include "wallpaper/wallpaper_session.hpp"

namespace wallpaper {

// Attaches `tank_window` as the giant tank, or as the mini tank beside the
// cat, and stores the session in `slot` (held locked throughout); succeeds
// at once when a session is already there. Changes no tank state: its
// callers, which read the tier and fetch the window, do.
base::Status attach_to_desktop_layer(shell::App& app, SessionSlot& slot, WindowHandle tank_window, bool is_mini);

}  // namespace wallpaper
