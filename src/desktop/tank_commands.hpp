#pragma once
// The commands that read or change the tank state.
#include "app/dispatcher.hpp"
#include "shell/app.hpp"

namespace desktop {

void register_tank_state_commands(app::CommandRegistry& registry);

// After every change of the tank state, with the "tank state" lock
// released: a fresh snapshot goes to every window as "tank-state-changed".
void refresh_tray_and_emit(shell::App& app);

}  // namespace desktop
