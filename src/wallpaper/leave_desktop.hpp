#pragma once
// Taking the tank window back out of the desktop layer.
#include "shell/app.hpp"
#include "base/result.hpp"

namespace wallpaper {

// Ends the wallpaper session, if there is one, and gives the window back
// what the session saved; `keep_hidden` is for paths where the program is
// about to end. With no session there is nothing to do.
base::Status close_wallpaper_session(shell::App& app, bool keep_hidden);

}  // namespace wallpaper
