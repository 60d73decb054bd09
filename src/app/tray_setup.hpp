#pragma once
// Creating the tray icon at set-up: its menu, picture, tooltip and handlers.
#include <string>

#include "base/result.hpp"
#include "shell/app.hpp"

namespace app {

// The PNG bytes of the tray picture built into the program.
base::Result<std::string> tray_image_png();

// Builds the menu for the tank state in the host's language, creates the
// icon "marevo" with `png` (which must decode) and stores the menu record.
// Every failure is one set-up cannot go on from.
base::Status create_tray(shell::App& app, const std::string& png);

}  // namespace app
