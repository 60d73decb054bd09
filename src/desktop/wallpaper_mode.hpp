#pragma once
// The tank record's side of pressing the tank into the desktop and taking
// it out: the switch held, the record, the stored choice and the
// announcement; the window's steps are the wallpaper module's.
#include "desktop/tank_commands.hpp"
#include "shell/app.hpp"

namespace desktop {

// Ends the session, repairs a window the desktop layer left behind (also
// when there was no session: a giant tank that is not attached), brings the
// tank forward, stores "not attached" and answers the new state. A failure
// after the session ended leaves the tank state as it was; running it
// again completes the leave.
TankResult leave_wallpaper_mode(shell::App& app);

}  // namespace desktop
