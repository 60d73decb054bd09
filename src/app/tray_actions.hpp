#pragma once
// The one dispatcher behind every tray menu item, the icon's click and the
// commands that stand in for them.
#include <string_view>

#include "base/result.hpp"
#include "shell/app.hpp"

namespace app {

// Runs the action with this id; an unknown id does nothing and succeeds.
base::Status run_tray_action(shell::App& app, std::string_view id);

}  // namespace app
