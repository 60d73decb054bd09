#include "desktop/wallpaper_reattach.hpp"

#include "desktop/desktop_calls.hpp"
#include "desktop/tank_commands.hpp"
#include "desktop/tank_mode_switch.hpp"
#include "desktop/tank_window.hpp"
#include "desktop/wallpaper_attachment.hpp"
#include "platform/stoppable_thread.hpp"
#include "wallpaper/attach_desktop.hpp"
#include "wallpaper/wallpaper_pref.hpp"

namespace desktop {

namespace {

// A giant tank is taken off the top band and made to take clicks before it
// goes under the icons; a try that fails gives it back both, as its tier
// switch left them.
void restore_giant_window(shell::App& app, shell::Window& window, const TankState& before) {
  (void)apply_tank_window_mode(app, window, TankTier::wallpaper, before.centered, before.coverage);
  (void)window.set_ignore_cursor(before.click_through);
}

base::Status attach(shell::App& app, shell::Window& window, const TankState& before) {
  const bool giant = before.tier == TankTier::wallpaper;
  base::Status step = base::Status::success();
  if (giant) {
    step = window.set_ignore_cursor(false);
    if (step) step = window.set_always_on_top(false);
  }
  if (step) {
    auto handle = window.native_handle();
    step = handle ? wallpaper::attach_to_desktop_layer(app, app.state<State>().wallpaper_session, handle.value(),
                                                       before.tier == TankTier::mini)
                  : base::Status::failure(handle.error());
  }
  if (!step && giant) restore_giant_window(app, window, before);
  return step;
}

}  // namespace

void wallpaper_reattach_retry(shell::App& app, const ReattachSleep& sleep) {
  for (std::chrono::milliseconds delay : kReattachDelays) {
    if (!sleep(delay)) return;
    auto done = std::make_shared<std::atomic<bool>>(false);
    // Refused only while the loop ends; then there is nothing to attach.
    (void)app.post([&app, done] { reattach_wallpaper_task(app, done); });
    if (!sleep(kReattachGrace)) return;
    if (done->load()) return;
  }
}

void reattach_wallpaper_task(shell::App& app, const DoneFlag& done) {
  State& state = app.state<State>();
  const TankState before = tank_state_snapshot(state);
  if (before.attached || before.tier == TankTier::large) {
    done->store(true);
    return;
  }
  auto busy = TankModeSwitch::begin(state);
  if (!busy) return;
  auto window = main_window(app);
  if (!window) return;
  // Not reported, and the preference stays: the next start tries again.
  if (!attach(app, *window.value(), before)) return;
  mark_tank_attached(state);
  (void)refresh_tray_and_emit(app);
  done->store(true);
}

void start_wallpaper_reattach(shell::App& app) {
  if (wallpaper::load_wallpaper_pref(app, wallpaper_pref_format()) != true) return;
  if (tank_state_snapshot(app.state<State>()).tier == TankTier::large) return;
  auto thread =
      platform::start_stoppable_thread(kReattachThreadName, [&app](const std::shared_ptr<platform::StopFlag>& stop) {
        wallpaper_reattach_retry(app, [&stop](std::chrono::milliseconds d) { return !stop->wait_for(d); });
      });
  // No thread, no re-attach: the tank simply starts as a window.
  if (!thread) return;
  *app.state<State>().wallpaper_reattach.lock() = std::move(thread.value());
}

void stop_wallpaper_reattach(State& state) { state.wallpaper_reattach.lock()->stop_and_join(); }

}  // namespace desktop
