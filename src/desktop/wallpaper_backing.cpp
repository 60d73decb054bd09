/*
 * Switches the backing flag in the tank record and captures the backdrop a page asks for. The
 * setter writes under the tank guard and then announces; the query works from a snapshot of the
 * record plus window handles copied from the wallpaper session, so it holds neither while the
 * capture runs.
 */
#include "desktop/wallpaper_backing.hpp"

#include <optional>
#include <utility>

#include "desktop/state.hpp"
#include "platform/desktop_layer.hpp"
#include "platform/wallpaper_settings.hpp"
#include "wallpaper/wallpaper_backdrop.hpp"

namespace desktop {
namespace {

// Plain copies of the two handles the capture needs, usable after the session lock is gone.
struct AttachedWindows {
  platform::WindowHandle tank_window = 0;
  platform::WindowHandle worker_w = 0;
};

// Holds the session lock just long enough to copy the handles; nullopt means no session is stored.
std::optional<AttachedWindows> attached_windows(State& state) {
  auto session = state.wallpaper_session.lock();
  if (!session->has_value()) return std::nullopt;
  return AttachedWindows{(*session)->saved.tank_window, (*session)->saved.worker_w};
}

}  // namespace

TankResult set_wallpaper_backing(shell::App& app, bool enabled) {
  {
    // The tier check and the write share one guard, so the tier cannot change between them. The
    // inner block ends before the announcement, which therefore runs with the guard released.
    auto tank = tank_state_guard(app.state<State>());
    if (tank->tier != TankTier::mini) return TankResult::failure(kBackingOnlyMini);
    tank->wallpaper_backing = enabled;
    tank->revision += 1;
  }
  return refresh_tray_and_emit(app);
}

base::Json get_mini_wallpaper_backing(shell::App& app, std::string_view window) {
  if (window != "main") return nullptr;
  State& state = app.state<State>();
  const TankState tank = tank_state_snapshot(state);
  // All three conditions must hold: an attached mini tank with the backing off still gets null.
  if (tank.tier != TankTier::mini || !tank.attached || !tank.wallpaper_backing) return nullptr;
  const std::optional<AttachedWindows> windows = attached_windows(state);
  // The record and the session are read one after the other, so the record may say attached when
  // the session is already gone.
  if (!windows) return nullptr;
  std::optional<base::Json> backdrop = wallpaper::capture_wallpaper_backdrop(app.state<platform::DesktopLayer>(),
                                                                             app.state<platform::WallpaperSettings>(),
                                                                             windows->tank_window, windows->worker_w);
  return backdrop ? std::move(*backdrop) : base::Json(nullptr);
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
    // This command has no failure answer of its own: a wrong window, a detached tank and a failed
    // capture all reach the page as null.
    return get_mini_wallpaper_backing(call.app, call.window);
  });
}

}  // namespace desktop
