/*
 * Ties the tank window's system events to work on the UI thread. The hotkey and display-change
 * callbacks only post a task; each task looks at the desktop when it runs, so it acts on the tank
 * as it is by then. No function here returns an error: failed installs and failed tasks end in the
 * error reporter.
 */
#include "app/tank_window_hooks.hpp"

#include "app/error_reporter.hpp"
#include "desktop/state.hpp"
#include "desktop/tank_window.hpp"
#include "desktop/wallpaper_mode.hpp"
#include "wallpaper/physical_pixels.hpp"

namespace app {

void install_tank_window_hooks(shell::App& app, platform::WindowHandle tank_window) {
  platform::DesktopLayer& layer = app.state<platform::DesktopLayer>();
  platform::WindowHooks hooks;
  // A post refused while the loop ends has nothing left to do.
  // Only the exit hotkey leaves; another hotkey of the window is not ours to act on.
  hooks.on_hotkey = [&app](int id) {
    if (id == kExitHotkeyId) (void)app.post([&app] { exit_hotkey_task(app); });
  };
  hooks.on_display_change = [&app] { (void)app.post([&app] { replace_tank_task(app); }); };
  // Unlike the other two, this hook acts at once instead of posting, and it holds the layer by
  // reference, so the layer must outlive the window.
  hooks.on_destroyed = [&layer, tank_window] { layer.unregister_hotkey(tank_window, kExitHotkeyId); };
  if (auto installed = layer.install_window_hooks(tank_window, std::move(hooks)); !installed) {
    emit_wallpaper_error(app, wallpaper::os_failure(kHooksFailed, installed.error()));
    // Without the hooks nothing would receive the hotkey or release it when the window goes.
    return;
  }
  if (auto registered = layer.register_hotkey(tank_window, kExitHotkeyId, kExitHotkeyModifiers, kExitHotkeyKey);
      !registered)
    emit_wallpaper_error(app, wallpaper::os_failure(kHotkeyFailed, registered.error()));
}

void exit_hotkey_task(shell::App& app) {
  if (auto left = desktop::leave_wallpaper_mode(app); !left) emit_wallpaper_error(app, left.error());
}

void replace_tank_task(shell::App& app) {
  desktop::State& state = app.state<desktop::State>();
  const desktop::TankState tank = desktop::tank_state_snapshot(state);
  if (tank.attached || state.busy.load()) return;
  auto window = desktop::main_window(app);
  base::Status placed = window
                            ? desktop::place_tank_window(app, *window.value(), tank.tier, tank.centered, tank.coverage)
                            : base::Status::failure(window.error());
  if (!placed) emit_wallpaper_error(app, placed.error());
  // Reached even when the window was missing or could not be placed; it needs only the tier.
  desktop::follow_tank_with_studio(app, tank.tier);
}

}  // namespace app
