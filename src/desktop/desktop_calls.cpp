/*
 * Builds the callback records through which lower modules reach desktop state they cannot include.
 * The glass calls split the work in two: the window handle comes from the UI thread without the
 * session's lock, then the place is measured and written under it. The preference format reuses
 * the autostart parser and writer.
 */
#include "desktop/desktop_calls.hpp"

#include "desktop/autostart.hpp"
#include "desktop/state.hpp"
#include "desktop/tank_window.hpp"
#include "wallpaper/wallpaper_geometry.hpp"
#include "wallpaper/wallpaper_watcher.hpp"

namespace desktop {

catlink::GlassReportCalls glass_report_calls(shell::App& app) {
  State& state = app.state<State>();
  // The callbacks keep references to the application and its state, so both must outlive the
  // returned record.
  catlink::GlassReportCalls calls;
  calls.tank_window = [&app] {
    // The window toolkit is not to be touched from a task.
    return app.call_on_ui_thread<base::Result<platform::WindowHandle>>(
        [&app]() -> base::Result<platform::WindowHandle> {
          auto window = main_window(app);
          if (!window) return base::Result<platform::WindowHandle>::failure(window.error());
          return window.value()->native_handle();
        });
  };
  calls.at_tank_place = [&app, &state](platform::WindowHandle tank_window,
                                       const std::function<void(const catlink::TankPlace&)>& write) {
    // Held until `write` returns, so the session cannot change before the record is out. `write`
    // must not wait on the UI thread, which may itself be waiting for this lock.
    auto session = state.wallpaper_session.lock();
    const bool attached = tank_state_snapshot(state).tier == TankTier::mini && session->has_value() &&
                          !(*session)->watcher.stop_requested();
    // While attached the session knows the window for certain.
    if (session->has_value()) tank_window = (*session)->saved.tank_window;
    const auto client = wallpaper::physical_client_rect(app.state<platform::DesktopLayer>(), tank_window);
    if (!client) return;
    catlink::TankPlace place{catlink::pixel_rect_of(*client), std::nullopt};
    if (attached) place.attached_glass = catlink::pixel_rect_of(wallpaper_geometry::mini_glass_rect(*client));
    write(place);
  };
  calls.cat_glass = &state.cat_glass;
  return calls;
}

wallpaper::WallpaperPrefFormat wallpaper_pref_format() {
  wallpaper::WallpaperPrefFormat format;
  format.text = [](bool enabled) { return autostart_pref_text(AutostartPref{enabled}); };
  format.parse = [](std::string_view text) -> std::optional<bool> {
    auto pref = parse_autostart_pref(text);
    // A refused text stays apart from a stored false: {"enabled":false} gives false, {} gives
    // nullopt.
    if (!pref) return std::nullopt;
    return pref->enabled;
  };
  format.max_bytes = kMaxAutostartFileBytes;
  return format;
}

}  // namespace desktop
