#include "app/tray_actions.hpp"

#include <string>

#include "app/error_reporter.hpp"
#include "desktop/autostart.hpp"
#include "desktop/state.hpp"
#include "desktop/tank_commands.hpp"
#include "desktop/tray.hpp"
#include "desktop/wallpaper_mode.hpp"
#include "studio/studio_tray_tasks.hpp"
#include "updater/program_updater.hpp"
#include "wallpaper/leave_desktop.hpp"

namespace app {
namespace {

// Only the error of an operation reaches the tray; its answer is dropped.
template <class R>
base::Status status_of(const R& result) {
  if (!result) return base::Status::failure(result.error());
  return base::Status::success();
}

studio::ErrorReporter reporter(shell::App& app) {
  return [&app](std::string message) { emit_wallpaper_error(app, std::move(message)); };
}

// The studio tasks wait on the UI thread, so they run on the task runtime.
template <class Task>
base::Status start_studio_task(shell::App& app, Task task) {
  app.spawn([&app, task] { task(app, reporter(app)); });
  return base::Status::success();
}

base::Status toggle_autostart(shell::App& app) {
  const bool registered = desktop::autostart_registered();
  // The entry first, the choice second; both fail silently, and the check
  // mark then shows the entry as it really is.
  desktop::sync_autostart_registry(!registered);
  desktop::save_autostart_pref(app, !registered);
  if (!registered && desktop::is_temporary_location())
    app.spawn([&app] { studio::open_studio_with_autostart_warning(app); });
  (void)desktop::refresh_tray_and_emit(app);
  return base::Status::success();
}

base::Status quit(shell::App& app) {
  // The tank leaves the desktop layer first; if it cannot, the program
  // keeps running rather than leave the desktop behind it.
  desktop::State& state = app.state<desktop::State>();
  if (base::Status left = wallpaper::close_wallpaper_session(app, state.wallpaper_session, state.cat_glass, true);
      !left)
    return left;
  // Posted to the UI loop, so it runs after the current call's reply.
  app.request_exit(0);
  return base::Status::success();
}

// A giant tank may cover the screen without being attached; leaving
// repairs it too. A detached mini or large tank has nothing to leave.
base::Status exit_wallpaper(shell::App& app, const desktop::TankState& tank) {
  if (tank.attached || tank.tier == desktop::TankTier::wallpaper) return status_of(desktop::leave_wallpaper_mode(app));
  return base::Status::success();
}

}  // namespace

base::Status run_tray_action(shell::App& app, std::string_view id) {
  using desktop::TankTier;
  const desktop::TankState tank = desktop::tank_state_snapshot(app.state<desktop::State>());
  if (id == "click") return status_of(desktop::set_click_through(app, !tank.click_through));
  if (id == "mini") return status_of(desktop::set_tank_tier(app, TankTier::mini));
  if (id == "large") return status_of(desktop::set_tank_tier(app, TankTier::large));
  if (id == "wallpaper") return status_of(desktop::set_tank_tier(app, TankTier::wallpaper));
  if (id == "exit-wallpaper") return exit_wallpaper(app, tank);
  if (id == "giant-coverage")
    return status_of(desktop::set_giant_fullscreen(app, tank.coverage == desktop::Coverage::workarea));
  if (id == "studio") return start_studio_task(app, studio::open_studio_from_tray);
  if (id == "onboarding") return start_studio_task(app, studio::open_studio_for_onboarding);
  if (id == "check-update") {
    updater::start_update_check(app, true);
    return base::Status::success();
  }
  if (id == "workerw") return status_of(desktop::set_wallpaper_attachment(app, !tank.attached));
  if (id == "autostart") return toggle_autostart(app);
  for (std::string_view scene : desktop::kLightScenes)
    if (id == scene) return status_of(desktop::set_light_mode(app, std::string(scene)));
  if (id == "quit") return quit(app);
  return base::Status::success();
}

void on_tray_icon_event(shell::App& app, shell::TrayClick click) {
  if (click != shell::TrayClick::LeftRelease && click != shell::TrayClick::LeftDouble) return;
  if (base::Status s = run_tray_action(app, "studio"); !s) emit_wallpaper_error(app, s.error());
}

void on_tray_menu_event(shell::App& app, const std::string& id) {
  base::Status s = run_tray_action(app, id);
  if (!s) {
    (void)desktop::refresh_tray_and_emit(app);
    emit_wallpaper_error(app, s.error());
    return;
  }
  // An action that changed nothing refreshed nothing, yet the item the
  // user chose may show itself toggled.
  desktop::sync_tray_menu(app, desktop::tank_state_snapshot(app.state<desktop::State>()));
}

void register_tray_action_commands(commands::CommandRegistry& registry) {
  registry.add("exit_wallpaper_mode", [](commands::CommandCall& call) {
    return commands::reply_null(run_tray_action(call.app, "exit-wallpaper"));
  });
  registry.add("quit_app",
               [](commands::CommandCall& call) { return commands::reply_null(run_tray_action(call.app, "quit")); });
}

}  // namespace app
