#pragma once
// The program's reactions to its own windows and to its own end, fed by
// the shell's event loop on the UI thread.
#include "shell/app.hpp"

namespace app {

// Neither window is ever closed: closing the tank quits the program the
// tray's way, closing the studio hides it. The tank window moving,
// resizing or changing scale takes a shown studio along. Before an exit
// the tank leaves the desktop layer (the exit is cancelled when it cannot,
// unless it is a restart or an installed update's); at the exit key counting
// and the updater's threads stop.
void on_run_event(shell::App& app, shell::RunEvent& event);

}  // namespace app
