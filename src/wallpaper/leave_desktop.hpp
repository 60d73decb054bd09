#pragma once
// Taking the tank window back out of the desktop layer.
#include "base/result.hpp"
#include "shell/app.hpp"
#include "wallpaper/wallpaper_session.hpp"

namespace wallpaper {

// Ends the session in `slot`, if there is one, and gives the window back
// what the session saved; `keep_hidden` is for paths where the program is
// about to end. With no session there is nothing to do. The slot's lock is
// held throughout.
base::Status close_wallpaper_session(shell::App& app, SessionSlot& slot, bool keep_hidden);

}  // namespace wallpaper
