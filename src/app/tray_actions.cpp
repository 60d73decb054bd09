#include "app/tray_actions.hpp"

#include "desktop/tray_commands.hpp"

namespace app {

// Placeholder until the tray's actions are built: only quitting.
base::Status run_tray_action(shell::App& app, std::string_view id) {
  if (id == "quit") return desktop::quit_app(app);
  return base::Status::success();
}

}  // namespace app
