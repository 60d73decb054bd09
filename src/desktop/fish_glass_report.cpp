/*
 * Carries a fish report from the page to the record on disk. The command filters by window and
 * folder and fetches the handle on the UI thread; the publisher then measures the tank, numbers
 * the peck and writes. Locks are taken in a fixed order, the session's before the cat-glass one,
 * and both are held until the write is over.
 */
#include "desktop/fish_glass_report.hpp"

#include <optional>

#include "catlink/sync_folder.hpp"
#include "desktop/state.hpp"
#include "desktop/tank_window.hpp"
#include "wallpaper/wallpaper_geometry.hpp"
#include "wallpaper/wallpaper_watcher.hpp"

namespace desktop {
namespace {

using JsonResult = base::Result<base::Json>;

// The tank window's handle, read on the UI thread (the window toolkit is
// not to be touched from a task). Asked before any lock is taken: the UI
// thread may be waiting on the session's lock itself.
base::Result<platform::WindowHandle> tank_window_handle(shell::App& app) {
  return app.call_on_ui_thread<base::Result<platform::WindowHandle>>([&app]() -> base::Result<platform::WindowHandle> {
    auto window = main_window(app);
    if (!window) return base::Result<platform::WindowHandle>::failure(window.error());
    return window.value()->native_handle();
  });
}

JsonResult publish_fish_glass(commands::CommandCall& call, const std::optional<catlink::Report>& report) {
  if (call.window != "main") return base::Json(nullptr);
  // Spares the trip to the UI thread when there is nowhere to write; the publisher looks the
  // folder up again for itself.
  if (!catlink::sync_dir_unchecked()) return base::Json(nullptr);
  auto handle = tank_window_handle(call.app);
  // A failed handle lookup drops the report and still answers null, so the page cannot tell a
  // skipped report from a written one.
  if (handle) publish_fish_glass_report(call.app, handle.value(), *report, catlink::system_glass_source());
  return base::Json(nullptr);
}

}  // namespace

void publish_fish_glass_report(shell::App& app, platform::WindowHandle tank_window, const catlink::Report& report,
                               const catlink::GlassSource& source) {
  const auto folder = catlink::sync_dir_unchecked();
  if (!folder) return;
  State& state = app.state<State>();
  auto session = state.wallpaper_session.lock();
  // A session whose watcher was asked to stop counts as detached, yet its saved window handle is
  // still the one measured below.
  const bool attached = tank_state_snapshot(state).tier == TankTier::mini && session->has_value() &&
                        !(*session)->watcher.stop_requested();
  // While attached the session knows the window for certain.
  if (session->has_value()) tank_window = (*session)->saved.tank_window;
  const auto client = wallpaper::physical_client_rect(app.state<platform::DesktopLayer>(), tank_window);
  if (!client) return;

  auto cache = state.cat_glass.lock();
  // This lock spans numbering and writing, so two reports cannot reach the file in the opposite
  // order of their numbers. The earlier record is passed as a callable and read only if the
  // numbering asks for it.
  const std::uint64_t seq =
      catlink::next_peck_sequence(*cache, report.peck_seq, [&] { return catlink::read_fish_glass(*folder); });
  std::optional<catlink::PixelRect> glass_rect;
  if (attached) glass_rect = catlink::pixel_rect_of(wallpaper_geometry::mini_glass_rect(*client));
  catlink::Glass glass = catlink::report_glass(report, catlink::pixel_rect_of(*client), glass_rect, seq);
  glass.ts = source.now_ms();
  glass.pid = source.pid;
  (void)catlink::write_fish_glass(*folder, glass, source.write);
}

void register_fish_glass_commands(commands::CommandRegistry& registry) {
  registry.add("publish_fish_glass",
               commands::read_then_run(
                   [](commands::ArgReader& a) { return a.record<catlink::Report>("report", catlink::read_report); },
                   publish_fish_glass));
}

}  // namespace desktop
