#pragma once
// The program's reactions to its own windows, fed by the shell's event
// loop on the UI thread.
#include "shell/app.hpp"

namespace app {

// The studio is never closed: a close request hides it. The tank window
// moving, resizing or changing scale takes a shown studio along.
void on_run_event(shell::App& app, shell::RunEvent& event);

}  // namespace app
