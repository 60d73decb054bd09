#pragma once
#include "shell/app.hpp"

namespace app {

// The set-up callback: runs once on the UI thread when the event loop is
// ready, before any window exists, and brings the program into its working
// state. An error ends the program.
base::Status setup_app(shell::App& app);

}  // namespace app
