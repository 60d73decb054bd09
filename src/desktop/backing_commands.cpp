/*
 * Switches the backing flag in the shared tank record and answers the page's request for the
 * backdrop. The setter changes the record under its guard, then lets the tray refresh announce the
 * new state. The getter works from a copy and hands three facts on, so the wallpaper module needs
 * no access to the record.
 */
#include "desktop/backing_commands.hpp"

#include <optional>

#include "desktop/state.hpp"
#include "wallpaper/wallpaper_backing.hpp"

namespace desktop {

TankResult set_wallpaper_backing(shell::App& app, bool enabled) {
  {
    auto tank = tank_state_guard(app.state<State>());
    // Tested under the same guard as the write, so the tier cannot change in between; a refusal
    // leaves both flag and revision as they were.
    if (tank->tier != TankTier::mini) return TankResult::failure(kBackingOnlyMini);
    tank->wallpaper_backing = enabled;
    tank->revision += 1;
  }
  // The inner scope has already released the record here.
  return refresh_tray_and_emit(app);
}

void register_wallpaper_backing_commands(commands::CommandRegistry& registry) {
  registry.add("set_wallpaper_backing",
               commands::read_then_run([](commands::ArgReader& a) { return a.boolean("enabled"); },
                                       [](commands::CommandCall& call, std::optional<bool> enabled) {
                                         TankResult result = set_wallpaper_backing(call.app, *enabled);
                                         if (!result) return base::Result<base::Json>::failure(result.error());
                                         return base::Result<base::Json>(tank_state_json(result.value()));
                                       }));
  // A task of the runtime: the capture reads windows and the picture file.
  registry.add("get_mini_wallpaper_backing", [](commands::CommandCall& call) -> base::Result<base::Json> {
    State& state = call.app.state<State>();
    const TankState tank = tank_state_snapshot(state);
    const wallpaper::BackingFacts facts{tank.tier == TankTier::mini, tank.attached, tank.wallpaper_backing};
    return wallpaper::mini_wallpaper_backing(call.app, state.wallpaper_session, facts, call.window);
  });
}

}  // namespace desktop
