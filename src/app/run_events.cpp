#include "app/run_events.hpp"

#include "desktop/state.hpp"
#include "desktop/tank_window.hpp"
#include "studio/studio_window.hpp"

namespace app {

namespace {

bool moves_the_tank(const shell::RunEvent& event) {
  using Kind = shell::RunEventKind;
  return event.window == "main" && (event.kind == Kind::WindowMoved || event.kind == Kind::WindowResized ||
                                    event.kind == Kind::ScaleFactorChanged);
}

}  // namespace

void on_run_event(shell::App& app, shell::RunEvent& event) {
  if (event.kind == shell::RunEventKind::CloseRequested && event.window == studio::kStudioLabel) {
    event.prevented = true;
    // Nobody waits for this answer: a studio that cannot hide stays shown.
    if (shell::Window* studio = app.window(studio::kStudioLabel)) (void)studio::hide_studio_window(app, *studio);
    return;
  }
  if (moves_the_tank(event)) {
    desktop::State& state = app.state<desktop::State>();
    const desktop::TankState tank = desktop::tank_state_snapshot(state);
    // A mode switch places both windows itself; the giant tank and the
    // desktop layer do not move the studio.
    if (state.busy.load() || tank.tier == desktop::TankTier::wallpaper || tank.attached) return;
    desktop::follow_tank_with_studio(app, tank.tier);
  }
}

}  // namespace app
