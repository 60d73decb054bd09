/*
 * Moves the tank into and out of the desktop layer and keeps the tank record, the stored
 * preference and the tray in step with it. Attach, leave and the start-up re-attach share one
 * pattern: begin the mode switch, find the main window, let the wallpaper module change it, then
 * update the record under its guard and announce. The record changes only after the window steps
 * succeed, so a failed try leaves it as it was. The re-attach runs from a separate thread's slot
 * in the state, which has to be stopped at exit.
 */
#include "desktop/wallpaper_mode.hpp"

#include <optional>

#include "desktop/desktop_calls.hpp"
#include "desktop/state.hpp"
#include "desktop/tank_mode_switch.hpp"
#include "desktop/tank_window.hpp"
#include "wallpaper/wallpaper_attachment.hpp"
#include "wallpaper/wallpaper_leave.hpp"
#include "wallpaper/wallpaper_pref.hpp"

namespace desktop {

namespace {

// Used both to place the window and to fill the record, so the two agree after a leave.
Coverage detached_coverage(TankTier tier) {
  return tier == TankTier::wallpaper ? Coverage::workarea : Coverage::windowed;
}

// A try that fails gives the giant tank back its top band and clicks, as
// its tier switch left them.
void restore_giant_window(shell::App& app, shell::Window& window, const TankState& before) {
  (void)apply_tank_window_mode(app, window, TankTier::wallpaper, before.centered, before.coverage);
  (void)window.set_ignore_cursor(before.click_through);
}

using JsonResult = base::Result<base::Json>;

TankResult fail(const std::string& error) { return TankResult::failure(error); }

TankResult attach(shell::App& app) {
  State& state = app.state<State>();
  // This copy also feeds the rollback: its centered, coverage and click-through values describe
  // the window before the try.
  const TankState before = tank_state_snapshot(state);
  // Refused before anything else, a running switch included.
  if (before.tier == TankTier::large) return fail(kLargeCannotAttach);
  if (before.attached) return before;
  // Held in a local until the function returns, which keeps the switch begun during the window
  // steps and the announcement.
  auto busy = TankModeSwitch::begin(state);
  if (!busy) return fail(busy.error());
  auto found = main_window(app);
  if (!found) return fail(found.error());
  shell::Window& window = *found.value();

  const bool giant = before.tier == TankTier::wallpaper;
  if (giant)
    if (base::Status s = wallpaper::release_giant_window(window); !s) return fail(s.error());
  if (base::Status attached = attach_tank_window(app, window, before.tier); !attached) {
    // The giant tank goes back to the full-screen window it was.
    if (giant) restore_giant_window(app, window, before);
    // Reports why the attach failed; whatever the restore calls returned has been dropped.
    return fail(attached.error());
  }

  // Only steers the next start; a tank attached now stays attached.
  wallpaper::save_wallpaper_pref(app, wallpaper_pref_format(), true);
  // The revision rises only here, so a refused or failed attach does not look like a new state.
  mark_tank_attached(state);
  return refresh_tray_and_emit(app);
}

JsonResult answer(const TankResult& result) {
  if (!result) return JsonResult::failure(result.error());
  return tank_state_json(result.value());
}

// A re-attach try: as `attach`, but the giant tank is given back its window
// whichever step failed.
base::Status reattach(shell::App& app, shell::Window& window, const TankState& before) {
  const bool giant = before.tier == TankTier::wallpaper;
  // Tiers other than wallpaper have nothing to release and start from success, so the attach below
  // still runs for them.
  base::Status step = giant ? wallpaper::release_giant_window(window) : base::Status::success();
  if (step) step = attach_tank_window(app, window, before.tier);
  // The restore does not write to the step, so the first error is the one returned.
  if (!step && giant) restore_giant_window(app, window, before);
  return step;
}

}  // namespace

// The writes happen under one guard, so a revision of 7 becomes 8 together with the fields it
// stands for. The view mode changes for the wallpaper tier alone.
void mark_tank_attached(State& state) {
  auto tank = tank_state_guard(state);
  tank->attached = true;
  tank->click_through = true;
  tank->coverage = Coverage::desktop;
  if (tank->tier == TankTier::wallpaper) tank->view_mode = ViewMode::immersive;
  tank->revision += 1;
}

base::Status attach_tank_window(shell::App& app, shell::Window& window, TankTier tier) {
  // The last argument is true for the mini tier only.
  return wallpaper::attach_window(app, app.state<State>().wallpaper_session, window, tier == TankTier::mini);
}

TankResult set_wallpaper_attachment(shell::App& app, bool attached) {
  if (attached) return attach(app);
  const TankState before = tank_state_snapshot(app.state<State>());
  // A wallpaper-tier tank is sent through the leave even when unattached, because its window may
  // need repair. Other unattached tiers get the snapshot back unchanged.
  if (before.attached || before.tier == TankTier::wallpaper) return leave_wallpaper_mode(app);
  return before;
}

void register_wallpaper_attachment_commands(commands::CommandRegistry& registry) {
  using commands::ArgReader;
  using commands::CommandCall;
  registry.add("set_wallpaper_attachment",
               commands::read_then_run([](ArgReader& a) { return a.boolean("attached"); },
                                       [](CommandCall& call, std::optional<bool> attached) {
                                         return answer(set_wallpaper_attachment(call.app, *attached));
                                       }));
  registry.add("enter_wallpaper_mode", [](CommandCall& call) -> JsonResult {
    TankResult result = set_wallpaper_attachment(call.app, true);
    if (!result) return JsonResult::failure(result.error());
    // Answers null on success, where the command above answers the tank state.
    return base::Json(nullptr);
  });
}

TankResult leave_wallpaper_mode(shell::App& app) {
  State& state = app.state<State>();
  auto busy = TankModeSwitch::begin(state);
  if (!busy) return TankResult::failure(busy.error());
  auto window = main_window(app);
  if (!window) return TankResult::failure(window.error());
  // Read after the switch has begun, and used for the rest of the leave because the record is
  // overwritten only at the end.
  const TankState before = tank_state_snapshot(state);

  // Holds references to the app and to the local snapshot, so it must not be called after this
  // function returns.
  const wallpaper::ShowDetached show_detached = [&app, &before](shell::Window& shown) {
    return apply_tank_window_mode(app, shown, before.tier, before.centered, detached_coverage(before.tier));
  };
  // The flag is true only for a mini tank that was attached; an attached wallpaper-tier tank
  // passes false.
  if (base::Status left =
          wallpaper::leave_desktop_window(app, state.wallpaper_session, state.cat_glass, *window.value(),
                                          before.tier == TankTier::mini && before.attached, show_detached);
      !left)
    return TankResult::failure(left.error());

  follow_tank_with_studio(app, before.tier);
  wallpaper::save_wallpaper_pref(app, wallpaper_pref_format(), false);
  {
    // The guard ends with this block, before the announcement. Clearing the attached mark only now
    // means a failed leave still counts as attached when the user asks again.
    auto tank = tank_state_guard(state);
    tank->coverage = detached_coverage(before.tier);
    tank->view_mode = ViewMode::orbit3d;
    tank->attached = false;
    tank->click_through = false;
    tank->revision += 1;
  }
  return refresh_tray_and_emit(app);
}

void reattach_wallpaper_task(shell::App& app, const wallpaper::DoneFlag& done) {
  State& state = app.state<State>();
  const TankState before = tank_state_snapshot(state);
  // Nothing is left to try in either case, so the flag is set without beginning a switch.
  if (before.attached || before.tier == TankTier::large) {
    done->store(true);
    return;
  }
  auto busy = TankModeSwitch::begin(state);
  // Returning without setting the flag is how a try asks for another; the two returns below do the
  // same.
  if (!busy) return;
  auto window = main_window(app);
  if (!window) return;
  // Not reported, and the preference stays: the next start tries again.
  if (!reattach(app, *window.value(), before)) return;
  mark_tank_attached(state);
  (void)refresh_tray_and_emit(app);
  // Set even when the announcement failed, since the tank is attached by then.
  done->store(true);
}

void start_wallpaper_reattach(shell::App& app) {
  // Compared with true because the stored choice is optional: both a missing value and false end
  // here.
  if (wallpaper::load_wallpaper_pref(app, wallpaper_pref_format()) != true) return;
  State& state = app.state<State>();
  if (tank_state_snapshot(state).tier == TankTier::large) return;
  // The thread's callback keeps a reference to the app, so the app must outlive the thread.
  wallpaper::start_reattach_thread(app, state.wallpaper_reattach,
                                   [&app](const wallpaper::DoneFlag& done) { reattach_wallpaper_task(app, done); });
}

void stop_wallpaper_reattach(State& state, std::chrono::milliseconds bound) {
  wallpaper::stop_reattach_thread(state.wallpaper_reattach, bound);
}

}  // namespace desktop
