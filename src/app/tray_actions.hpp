#pragma once
// The one dispatcher behind every tray menu item, the icon's click and the
// commands that stand in for them, and the tray icon's two handlers.
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "commands/dispatcher.hpp"
#include "shell/app.hpp"

namespace app {

// Runs the action with this id; an unknown id does nothing and succeeds.
// The replies of the operations it calls are dropped, their errors kept.
base::Status run_tray_action(shell::App& app, std::string_view id);

// A left click (on release) or a left double click opens the studio; any
// failure goes to the error reporter.
void on_tray_icon_event(shell::App& app, shell::TrayClick click);

// Runs the chosen item's action. The menu then shows the state again (a
// platform check item may have toggled itself); a failure also refreshes
// the pages and goes to the error reporter.
void on_tray_menu_event(shell::App& app, const std::string& id);

// `exit_wallpaper_mode` and `quit_app`.
void register_tray_action_commands(commands::CommandRegistry& registry);

}  // namespace app
