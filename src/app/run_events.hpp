#pragma once
// The program's reactions to its own windows and to its own end, fed by
// the shell's event loop on the UI thread.
#include <chrono>

#include "platform/stoppable_thread.hpp"
#include "shell/app.hpp"

namespace app {

// Neither window is ever closed: closing the tank quits the program the
// tray's way, closing the studio hides it. The tank window moving,
// resizing or changing scale takes a shown studio along. Before an exit
// the tank leaves the desktop layer (the exit is cancelled when it cannot,
// unless it is a restart or an installed update's); at the exit the host's
// threads stop (stop_threads_at_exit).
void on_run_event(shell::App& app, shell::RunEvent& event);

// At the exit: the wallpaper re-attach, the render budget, key counting,
// the updater's threads and then the cloud's, each joined no longer than
// `bound`. One still running then is let go with a line on standard error,
// and the exit goes on.
void stop_threads_at_exit(shell::App& app, std::chrono::milliseconds bound = platform::kExitJoinWait);

}  // namespace app
