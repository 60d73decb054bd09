/*
 * Carries out changes to the shared tank record and registers the commands that ask for them.
 * Changes that involve the window touch it first, and only after that succeeds is the record
 * written and announced. Dock side, water tuning, light mode and power mode are persisted, so they
 * go through the preferences' writer, which saves to disk before the record changes. The setters
 * here block until the writer answers, while the commands for tuning, light and power let the
 * writer's thread send the reply. Tier and view-mode changes hold the busy flag from start to end,
 * so a second one fails instead of interleaving.
 */
#include "desktop/tank_commands.hpp"

#include <cmath>
#include <optional>
#include <tuple>
#include <utility>

#include "commands/caller_checks.hpp"
#include "desktop/backing_commands.hpp"
#include "desktop/desktop_calls.hpp"
#include "desktop/prefs_writer.hpp"
#include "desktop/state.hpp"
#include "desktop/tank_mode_switch.hpp"
#include "desktop/tank_prefs.hpp"
#include "desktop/tank_window.hpp"
#include "desktop/tray.hpp"
#include "desktop/wallpaper_mode.hpp"
#include "desktop/water_tuning.hpp"
#include "wallpaper/leave_desktop.hpp"
#include "wallpaper/wallpaper_pref.hpp"

namespace desktop {

namespace {

using JsonResult = base::Result<base::Json>;

TankResult fail(const std::string& error) { return TankResult::failure(error); }

// A change of one persisted field, waited for: saved before the record
// changes (on the preferences' writer), and neither saved nor announced
// when the persisted fields stay as they are.
TankResult change_persisted(shell::App& app, PersistedChange change) {
  // Blocks the calling thread until the writer has answered. It must not be reached from the
  // writer's own thread, such as from a done callback, because the writer would then wait for
  // itself.
  return change_persisted_and_wait(app, std::move(change));
}

using ChangeResult = base::Result<PersistedChange>;

// Checks the value before anything is queued, so a refused one never reaches the writer. Both
// bounds are inclusive: with a maximum of 2.0, 0.0 and 2.0 pass and 2.1 is refused.
ChangeResult water_tuning_change(const std::string& key, double value) {
  const TuningKey limit = water_tuning_key(key);
  // An unknown key has to stop here, since the change below writes to whatever key it is given.
  if (!limit.known) return ChangeResult::failure(kUnknownWaterParameter);
  // NaN compares false against both bounds, so only the isfinite test refuses it.
  if (!std::isfinite(value) || value < 0.0 || value > limit.maximum)
    return ChangeResult::failure(kWaterParameterOutOfRange);
  // −0 passes the range check and would be stored as "-0.0".
  const double stored = value == 0.0 ? 0.0 : value;
  // Key and value are captured by copy because the change runs later, on the writer's thread. It
  // also runs more than once, on the copy to be saved and then on the record, so it must set a
  // value and not add to one.
  return PersistedChange([key, stored](TankState& tank) { tank.tuning[key] = stored; });
}

ChangeResult light_mode_change(const std::string& mode) {
  if (!is_light_scene(mode)) return ChangeResult::failure(kUnknownLightScene);
  return PersistedChange([mode](TankState& tank) { tank.light_mode = mode; });
}

// Has no failure case, as the argument is already a PowerMode; text is parsed by the command
// before it gets here.
PersistedChange power_mode_change(PowerMode mode) {
  return [mode](TankState& tank) { tank.power_mode = mode; };
}

// A command's change handed to the preferences' writer: the call is
// answered from there once the change is saved, with the record, or null
// for a command that answers nothing; a refused change at once. The UI
// thread goes on meanwhile.
void save_then_answer(shell::App& app, ChangeResult change, const shell::Reply& reply, bool answers_null = false) {
  if (!change) return reply.reject(change.error());
  // The callback copies the reply because it can run after the command handler has returned and
  // its reference is gone.
  submit_persisted_change(app, std::move(change.value()), [reply, answers_null](const TankResult& result) {
    if (!result) return reply.reject(result.error());
    reply.resolve(answers_null ? base::Json(nullptr) : tank_state_json(result.value()));
  });
}

// A change that touches no window and no file.
template <class Change>
TankState change_record(shell::App& app, Change&& change) {
  {
    // The inner block releases the lock before refresh_tray_and_emit takes it again for its
    // snapshot.
    auto tank = tank_state_guard(app.state<State>());
    change(*tank);
    // Raised without comparing old and new values, so callers that want an unchanged request to
    // stay silent must return before calling this.
    tank->revision += 1;
  }
  return refresh_tray_and_emit(app);
}

// A switch to the giant tank starts at fullscreen, whatever coverage it had before; the work-area
// size is reached through set_giant_fullscreen.
Coverage coverage_of_tier(TankTier tier) {
  return tier == TankTier::wallpaper ? Coverage::fullscreen : Coverage::windowed;
}

// Puts the window back as the record `before` describes it after a tier
// switch failed with `error`; the answer names both failures when this
// fails too.
std::string roll_back_tier_switch(shell::App& app, shell::Window& window, const TankState& before, std::string error) {
  base::Status restore = base::Status::success();
  if (before.attached) {
    // A session still in its slot was not given up by the failed switch, so nothing is attached
    // again. The lock is a temporary that ends with the condition, so it is not held while
    // attach_tank_window runs.
    if (!app.state<State>().wallpaper_session.lock()->has_value())
      restore = attach_tank_window(app, window, before.tier);
  } else {
    // Uses the old coverage and not coverage_of_tier, so a giant tank that was at work-area size
    // goes back to that size.
    restore = apply_tank_window_mode(app, window, before.tier, before.centered, before.coverage);
  }
  (void)window.set_ignore_cursor(!before.attached && before.click_through);
  if (restore) return error;
  // A switch that failed with "A" and a restore that failed with "B" give "A; restore: B".
  return std::move(error) + kRestoreJoin + restore.error();
}

JsonResult answer(const TankResult& result) {
  if (!result) return JsonResult::failure(result.error());
  return tank_state_json(result.value());
}

}  // namespace

// The returned record can be newer than the caller's own change. If that change raised the
// revision from 7 to 8 and another thread made it 9 before the snapshot, 9 is what is announced
// and returned.
TankState refresh_tray_and_emit(shell::App& app) {
  TankState snapshot = tank_state_snapshot(app.state<State>());
  refresh_tray(app, snapshot);
  // A window that cannot take the event misses this one; the next change
  // sends the whole state again.
  (void)app.emit("tank-state-changed", tank_state_json(snapshot), shell::EmitTarget::all());
  return snapshot;
}

// Switches the window first and the record last, so a failure at any window step leaves the record
// as it was and only the window needs rolling back.
TankResult set_tank_tier(shell::App& app, TankTier tier) {
  State& state = app.state<State>();
  auto busy = TankModeSwitch::begin(state);
  if (!busy) return fail(busy.error());

  // Taken after the busy flag, so no other holder of the flag can change the tier between this
  // copy and the record change below.
  const TankState before = tank_state_snapshot(state);
  if (tier == before.tier) return before;
  auto window = main_window(app);
  if (!window) return fail(window.error());

  const Coverage coverage = coverage_of_tier(tier);
  // Each step runs only if the one before it succeeded, and the first error is the one handed to
  // the rollback. The desktop session is closed before the window takes its new mode.
  base::Status step = wallpaper::close_wallpaper_session(app, app.state<State>().wallpaper_session,
                                                         app.state<State>().cat_glass, false);
  if (step) step = window.value()->set_ignore_cursor(false);
  if (step) step = apply_tank_window_mode(app, *window.value(), tier, before.centered, coverage);
  if (!step) return fail(roll_back_tier_switch(app, *window.value(), before, step.error()));

  follow_tank_with_studio(app, tier);
  if (tier == TankTier::wallpaper) (void)window.value()->set_focus();
  // The tank left the desktop for good: the next start must not press it
  // back in. A rolled-back switch keeps the choice, as it keeps the tank.
  if (before.attached) wallpaper::save_wallpaper_pref(app, wallpaper_pref_format(), false);
  // All five fields change under one lock and one revision, so no reader sees the new tier with
  // the old coverage. Clearing click_through matches the set_ignore_cursor(false) made above.
  return change_record(app, [&](TankState& tank) {
    tank.tier = tier;
    tank.coverage = coverage;
    tank.view_mode = tier == TankTier::wallpaper ? ViewMode::immersive : ViewMode::orbit3d;
    tank.attached = false;
    tank.click_through = false;
  });
}

// Moves the window before saving, so a placement failure leaves nothing to undo on disk.
TankResult set_tank_dock(shell::App& app, bool centered) {
  const TankState before = tank_state_snapshot(app.state<State>());
  if (before.tier == TankTier::mini && before.attached) return fail(kDockWhileAttached);

  // The giant tank only records the dock side.
  shell::Window* window = nullptr;
  if (before.tier != TankTier::wallpaper) {
    auto found = main_window(app);
    if (!found) return fail(found.error());
    window = found.value();
    if (base::Status placed = place_tank_window(app, *window, before.tier, centered, before.coverage); !placed)
      return fail(placed.error());
    follow_tank_with_studio(app, before.tier);
  }

  // Capturing by reference is sound here only because the call waits for the writer; a queued
  // change that is not waited for must capture by copy, as the helpers above do.
  TankResult result = change_persisted(app, [&](TankState& tank) { tank.centered = centered; });
  // The save failed, so the window returns to the old side to match the unchanged record. The
  // caller gets the save's error, not that of the move back. For a giant tank the window is null
  // and nothing was moved.
  if (!result && window) {
    (void)place_tank_window(app, *window, before.tier, before.centered, before.coverage);
    follow_tank_with_studio(app, before.tier);
  }
  return result;
}

// Does nothing unless the tank is giant. While it is attached to the desktop, asking for
// fullscreen changes nothing and turning it off leaves wallpaper mode.
TankResult set_giant_fullscreen(shell::App& app, bool enabled) {
  const TankState before = tank_state_snapshot(app.state<State>());
  if (before.tier != TankTier::wallpaper) return before;
  if (before.attached) {
    if (enabled) return before;
    return leave_wallpaper_mode(app);
  }
  const Coverage wanted = enabled ? Coverage::fullscreen : Coverage::workarea;
  if (wanted == before.coverage) return before;

  auto window = main_window(app);
  if (!window) return fail(window.error());
  // Only the rectangle changes; the other window settings stay as the last
  // tier switch left them.
  if (base::Status placed = place_tank_window(app, *window.value(), TankTier::wallpaper, before.centered, wanted);
      !placed)
    return fail(placed.error());
  // The view mode follows the coverage: turning fullscreen off records workarea with orbit3d, even
  // if another view mode had been picked.
  return change_record(app, [&](TankState& tank) {
    tank.coverage = wanted;
    tank.view_mode = enabled ? ViewMode::immersive : ViewMode::orbit3d;
  });
}

// The view mode can be changed only on a giant tank that is not attached; otherwise the call
// succeeds with the record unchanged. A switch under way is reported as busy before any of that is
// looked at.
TankResult set_tank_view_mode(shell::App& app, ViewMode mode) {
  State& state = app.state<State>();
  auto busy = TankModeSwitch::begin(state);
  if (!busy) return fail(busy.error());
  const TankState before = tank_state_snapshot(state);
  if (before.tier != TankTier::wallpaper || before.attached || before.view_mode == mode) return before;
  return change_record(app, [&](TankState& tank) { tank.view_mode = mode; });
}

TankResult set_water_tuning(shell::App& app, const std::string& key, double value) {
  ChangeResult change = water_tuning_change(key, value);
  if (!change) return fail(change.error());
  return change_persisted(app, std::move(change.value()));
}

TankResult set_click_through(shell::App& app, bool enabled) {
  const TankState before = tank_state_snapshot(app.state<State>());
  if (before.attached) return fail(kClickThroughWhileAttached);
  // Only enabling is refused on a giant tank; switching click-through off is still allowed there.
  if (enabled && before.tier == TankTier::wallpaper) return fail(kClickThroughOnGiant);
  auto window = main_window(app);
  if (!window) return fail(window.error());
  // The window comes first, so the record never claims a click-through state the window refused.
  if (base::Status ignored = window.value()->set_ignore_cursor(enabled); !ignored) return fail(ignored.error());
  // Raised and announced even when the value is the one it had.
  return change_record(app, [&](TankState& tank) { tank.click_through = enabled; });
}

TankResult set_light_mode(shell::App& app, const std::string& mode) {
  ChangeResult change = light_mode_change(mode);
  if (!change) return fail(change.error());
  return change_persisted(app, std::move(change.value()));
}

// Does not check who is asking; that check belongs to the command registered below.
TankResult set_power_mode(shell::App& app, PowerMode mode) { return change_persisted(app, power_mode_change(mode)); }

void register_tank_state_commands(commands::CommandRegistry& registry) {
  using commands::ArgReader;
  using commands::CommandCall;
  using commands::read_then_run;
  // Takes no busy flag, so during a tier switch it answers the old record until the switch has
  // succeeded.
  registry.add("get_tank_state", [](CommandCall& call) -> JsonResult {
    return tank_state_json(tank_state_snapshot(call.app.state<State>()));
  });
  registry.add("get_wallpaper_mode", [](CommandCall& call) -> JsonResult {
    return base::Json(tank_state_snapshot(call.app.state<State>()).attached);
  });
  registry.add(
      "set_tank_tier",
      read_then_run(
          [](ArgReader& a) { return a.enumeration<TankTier>("tier", parse_tank_tier, "a tier name"); },
          [](CommandCall& call, std::optional<TankTier> tier) { return answer(set_tank_tier(call.app, *tier)); }));
  registry.add("set_tank_dock", read_then_run([](ArgReader& a) { return a.boolean("centered"); },
                                              [](CommandCall& call, std::optional<bool> centered) {
                                                return answer(set_tank_dock(call.app, *centered));
                                              }));
  registry.add("set_giant_fullscreen", read_then_run([](ArgReader& a) { return a.boolean("enabled"); },
                                                     [](CommandCall& call, std::optional<bool> enabled) {
                                                       return answer(set_giant_fullscreen(call.app, *enabled));
                                                     }));
  registry.add(
      "set_tank_view_mode",
      read_then_run(
          [](ArgReader& a) { return a.enumeration<ViewMode>("viewMode", parse_view_mode, "a view mode name"); },
          [](CommandCall& call, std::optional<ViewMode> mode) { return answer(set_tank_view_mode(call.app, *mode)); }));
  registry.add_deferred("set_water_tuning", [](CommandCall& call, const shell::Reply& reply) {
    std::optional<std::string> key = call.args.string("key");
    std::optional<double> value = call.args.number("value");
    // Must come before key and value are dereferenced, as reading an empty optional is undefined.
    if (call.args.failed()) return reply.reject(call.args.error());
    save_then_answer(call.app, water_tuning_change(*key, *value), reply);
  });
  registry.add("set_click_through", read_then_run([](ArgReader& a) { return a.boolean("enabled"); },
                                                  [](CommandCall& call, std::optional<bool> enabled) {
                                                    return answer(set_click_through(call.app, *enabled));
                                                  }));
  registry.add_deferred("set_light_mode", [](CommandCall& call, const shell::Reply& reply) {
    std::optional<std::string> mode = call.args.string("mode");
    if (call.args.failed()) return reply.reject(call.args.error());
    save_then_answer(call.app, light_mode_change(*mode), reply);
  });
  // Makes the same change as set_light_mode, but reads it from "theme" and answers null instead of
  // the record.
  registry.add_deferred("set_light_theme", [](CommandCall& call, const shell::Reply& reply) {
    std::optional<std::string> theme = call.args.string("theme");
    if (call.args.failed()) return reply.reject(call.args.error());
    save_then_answer(call.app, light_mode_change(*theme), reply, true);
  });
  registry.add_deferred("set_power_mode", [](CommandCall& call, const shell::Reply& reply) {
    std::optional<PowerMode> mode = call.args.enumeration<PowerMode>("mode", parse_power_mode, "a power mode name");
    if (call.args.failed()) return reply.reject(call.args.error());
    // Checked after the arguments, so a bad mode name is reported first even to a caller that
    // would be refused.
    if (base::Status caller = commands::require_studio(call.window); !caller) return reply.reject(caller.error());
    save_then_answer(call.app, power_mode_change(*mode), reply);
  });
  register_wallpaper_backing_commands(registry);
}

}  // namespace desktop
