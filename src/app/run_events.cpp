#include "app/run_events.hpp"

#include "app/error_reporter.hpp"
#include "app/tray_actions.hpp"
#include "cloud/cloud_bridge.hpp"
#include "desktop/state.hpp"
#include "desktop/tank_window.hpp"
#include "desktop/wallpaper_mode.hpp"
#include "economy/typing_counter/typing_counter.hpp"
#include "render_budget/budget_thread.hpp"
#include "studio/studio_window.hpp"
#include "updater/program_updater.hpp"
#include "wallpaper/leave_desktop.hpp"

namespace app {

namespace {

bool moves_the_tank(const shell::RunEvent& event) {
  using Kind = shell::RunEventKind;
  return event.window == "main" && (event.kind == Kind::WindowMoved || event.kind == Kind::WindowResized ||
                                    event.kind == Kind::ScaleFactorChanged);
}

bool closes(const shell::RunEvent& event, std::string_view window) {
  return event.kind == shell::RunEventKind::CloseRequested && event.window == window;
}

// The program may not end with the tank pressed into the desktop layer; a
// restart, or the exit of an installed update, goes ahead regardless, since
// the new process takes over.
void leave_desktop_before_exit(shell::App& app, shell::RunEvent& event) {
  base::Status left = wallpaper::close_wallpaper_session(app, app.state<desktop::State>().wallpaper_session,
                                                         app.state<desktop::State>().cat_glass, /*keep_hidden=*/true);
  if (left) return;
  const bool replaced = app.state<updater::UpdaterState>().exiting_for_update.load();
  if (event.exit_code != shell::kRestartExitCode && !replaced) event.prevented = true;
  emit_wallpaper_error(app, left.error());
}

}  // namespace

void on_run_event(shell::App& app, shell::RunEvent& event) {
  if (closes(event, "main")) {
    // Closing the tank is quitting, the tray's way.
    event.prevented = true;
    if (base::Status quit = run_tray_action(app, "quit"); !quit) emit_wallpaper_error(app, quit.error());
    return;
  }
  if (closes(event, studio::kStudioLabel)) {
    event.prevented = true;
    // Nobody waits for this answer: a studio that cannot hide stays shown.
    if (shell::Window* studio = app.window(studio::kStudioLabel)) (void)studio::hide_studio_window(app, *studio);
    return;
  }
  if (event.kind == shell::RunEventKind::ExitRequested) return leave_desktop_before_exit(app, event);
  if (event.kind == shell::RunEventKind::Exit) return stop_threads_at_exit(app);
  if (moves_the_tank(event)) {
    desktop::State& state = app.state<desktop::State>();
    const desktop::TankState tank = desktop::tank_state_snapshot(state);
    // A mode switch places both windows itself; the giant tank and the
    // desktop layer do not move the studio.
    if (state.busy.load() || tank.tier == desktop::TankTier::wallpaper || tank.attached) return;
    desktop::follow_tank_with_studio(app, tank.tier);
  }
}

void stop_threads_at_exit(shell::App& app, std::chrono::milliseconds bound) {
  // The tank settings asked for are written before the exit goes on.
  (void)app.state<desktop::State>().prefs_writer.stop(bound);
  // Their tasks could no longer run; joined so nothing outlives the loop.
  desktop::stop_wallpaper_reattach(app.state<desktop::State>(), bound);
  render_budget::stop_render_budget(app.state<desktop::State>(), bound);
  typing_counter::stop_key_counter(app.state<typing_counter::KeyCounterSlot>(), bound);
  updater::stop_updater(app.state<updater::UpdaterState>(), bound);
  // Only now: the key-count writer hands the cloud its typing reports.
  cloud::stop_cloud_client(app.state<cloud::CloudBridge>(), bound);
}

}  // namespace app
