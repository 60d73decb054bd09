#include "desktop/wallpaper_mode.hpp"

#include "desktop/desktop_calls.hpp"
#include "desktop/state.hpp"
#include "desktop/tank_mode_switch.hpp"
#include "desktop/tank_window.hpp"
#include "wallpaper/wallpaper_leave.hpp"
#include "wallpaper/wallpaper_pref.hpp"

namespace desktop {

namespace {

Coverage detached_coverage(TankTier tier) {
  return tier == TankTier::wallpaper ? Coverage::workarea : Coverage::windowed;
}

}  // namespace

TankResult leave_wallpaper_mode(shell::App& app) {
  State& state = app.state<State>();
  auto busy = TankModeSwitch::begin(state);
  if (!busy) return TankResult::failure(busy.error());
  auto window = main_window(app);
  if (!window) return TankResult::failure(window.error());
  const TankState before = tank_state_snapshot(state);

  const wallpaper::ShowDetached show_detached = [&app, &before](shell::Window& shown) {
    return apply_tank_window_mode(app, shown, before.tier, before.centered, detached_coverage(before.tier));
  };
  if (base::Status left =
          wallpaper::leave_desktop_window(app, state.wallpaper_session, state.cat_glass, *window.value(),
                                          before.tier == TankTier::mini && before.attached, show_detached);
      !left)
    return TankResult::failure(left.error());

  follow_tank_with_studio(app, before.tier);
  wallpaper::save_wallpaper_pref(app, wallpaper_pref_format(), false);
  {
    auto tank = tank_state_guard(state);
    tank->coverage = detached_coverage(before.tier);
    tank->view_mode = ViewMode::orbit3d;
    tank->attached = false;
    tank->click_through = false;
    tank->revision += 1;
  }
  return refresh_tray_and_emit(app);
}

}  // namespace desktop
