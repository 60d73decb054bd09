/*
 * Presses the tank window into the desktop layer and registers the two commands that ask for it.
 * An attach runs from a snapshot of the tank record through the mode switch and the window steps
 * to the layer call, and only after that succeeds does it save the preference, change the record
 * and announce it. Taking the tank out is handed to leave_wallpaper_mode, which begins a mode
 * switch of its own, so none is begun here on that path.
 */
#include "desktop/wallpaper_attachment.hpp"

#include <optional>

#include "desktop/desktop_calls.hpp"
#include "desktop/state.hpp"
#include "desktop/tank_commands.hpp"
#include "desktop/tank_mode_switch.hpp"
#include "desktop/tank_window.hpp"
#include "desktop/wallpaper_mode.hpp"
#include "wallpaper/attach_desktop.hpp"
#include "wallpaper/wallpaper_pref.hpp"

namespace desktop {

// One guard covers these writes, so the fields and the raised revision change together. Tiers
// other than wallpaper keep the view mode they had.
void mark_tank_attached(State& state) {
  auto tank = tank_state_guard(state);
  tank->attached = true;
  tank->click_through = true;
  tank->coverage = Coverage::desktop;
  if (tank->tier == TankTier::wallpaper) tank->view_mode = ViewMode::immersive;
  tank->revision += 1;
}

namespace {

using JsonResult = base::Result<base::Json>;

TankResult fail(const std::string& error) { return TankResult::failure(error); }

TankResult attach(shell::App& app) {
  State& state = app.state<State>();
  const TankState before = tank_state_snapshot(state);
  // Refused before anything else, a running switch included.
  if (before.tier == TankTier::large) return fail(kLargeCannotAttach);
  // A repeated request succeeds with the current state and leaves the window, the preference and
  // the revision alone.
  if (before.attached) return before;
  // Kept in a local until the function returns, so the switch spans the window steps, the record
  // and the announcement.
  auto busy = TankModeSwitch::begin(state);
  if (!busy) return fail(busy.error());
  auto found = main_window(app);
  if (!found) return fail(found.error());
  shell::Window& window = *found.value();

  const bool giant = before.tier == TankTier::wallpaper;
  if (giant) {
    if (base::Status s = window.set_ignore_cursor(false); !s) return fail(s.error());
    if (base::Status s = window.set_always_on_top(false); !s) return fail(s.error());
  }
  if (base::Status attached = attach_tank_window(app, window, before.tier); !attached) {
    // The giant tank goes back to the full-screen window it was.
    if (giant) {
      (void)apply_tank_window_mode(app, window, TankTier::wallpaper, before.centered, before.coverage);
      (void)window.set_ignore_cursor(before.click_through);
    }
    // The caller gets the attach error; the results of the rollback calls are dropped so they
    // cannot replace it.
    return fail(attached.error());
  }

  // Only steers the next start; a tank attached now stays attached.
  wallpaper::save_wallpaper_pref(app, wallpaper_pref_format(), true);
  // Reached only after the layer call succeeded, so a failed attach leaves the record and its
  // revision as they were.
  mark_tank_attached(state);
  return refresh_tray_and_emit(app);
}

JsonResult answer(const TankResult& result) {
  if (!result) return JsonResult::failure(result.error());
  return tank_state_json(result.value());
}

}  // namespace

base::Status attach_tank_window(shell::App& app, shell::Window& window, TankTier tier) {
  auto handle = window.native_handle();
  if (!handle) return base::Status::failure(handle.error());
  return wallpaper::attach_to_desktop_layer(app, app.state<State>().wallpaper_session, handle.value(),
                                            tier == TankTier::mini);
}

TankResult set_wallpaper_attachment(shell::App& app, bool attached) {
  if (attached) return attach(app);
  const TankState before = tank_state_snapshot(app.state<State>());
  // A wallpaper-tier tank takes the leave path even when it is not attached. An unattached mini
  // tank gets its snapshot back with the revision unchanged.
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
    // Success is answered with null here, not with the state that the other command returns.
    return base::Json(nullptr);
  });
}

}  // namespace desktop
