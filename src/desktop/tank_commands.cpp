#include "desktop/tank_commands.hpp"

#include "desktop/state.hpp"

namespace desktop {

void register_tank_state_commands(app::CommandRegistry& registry) {
  registry.add("get_tank_state", [](app::CommandCall& call) -> shell::Result<shell::Json> {
    return tank_state_json(tank_state_snapshot(call.app.state<State>()));
  });
  registry.add("get_wallpaper_mode", [](app::CommandCall& call) -> shell::Result<shell::Json> {
    return shell::Json(tank_state_snapshot(call.app.state<State>()).attached);
  });
}

void refresh_tray_and_emit(shell::App& app) {
  const TankState snapshot = tank_state_snapshot(app.state<State>());
  // A window that cannot take the event misses this one; the next change
  // sends the whole state again.
  (void)app.emit("tank-state-changed", tank_state_json(snapshot), shell::EmitTarget::all());
}

}  // namespace desktop
