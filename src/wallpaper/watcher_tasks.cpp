/*
 * Carries out the window work that a watcher pass produced: it moves the mini tank beside the
 * cat's box, or repaints the desktop after the tank's rectangle changed. Both paths take the
 * window layer from the app's state and end by sending the page an event with a null payload.
 * Placing works in screen coordinates up to its last step, which converts to the client area of
 * worker_w.
 */
#include "wallpaper/watcher_tasks.hpp"

#include "platform/monitors.hpp"
#include "wallpaper/client_area.hpp"
#include "wallpaper/leave_desktop.hpp"
#include "wallpaper/physical_pixels.hpp"
#include "wallpaper/wallpaper_geometry.hpp"

namespace wallpaper {
namespace {

void tell_page_rect_changed(shell::App& app) {
  (void)app.emit(kMiniRectEvent, base::Json(nullptr), shell::EmitTarget::window("main"));
}

}  // namespace

void place_mini_tank_task(shell::App& app, platform::StopFlag& stop, const PlaceMiniTank& task) {
  if (stop.is_set()) return;
  auto& layer = app.state<platform::DesktopLayer>();
  PhysicalPixelScope scope(layer);
  if (!scope.entered()) return;
  auto target = wallpaper_geometry::mini_tank_rect(app.state<platform::Monitors>(),
                                                   client_rect_on_screen(layer, task.worker_w), task.cat_box);
  if (!target) return;
  auto current = layer.window_rect(task.tank_window);
  // Equal rectangles end the task, so the page hears of no change when the tank already sits in
  // place.
  if (!current || current.value() == target.value()) return;
  auto origin = layer.client_origin(task.worker_w);
  if (origin.failed()) return;
  const ScreenRect& r = target.value();
  using wallpaper_geometry::saturate_i32;
  // A left of 1500 under a client origin of -1920 becomes 3420; subtracting in 64 bits cannot
  // overflow before the result is narrowed.
  auto moved =
      layer.set_window_pos(task.tank_window, platform::kInsertTop, saturate_i32(std::int64_t{r.left} - origin.value.x),
                           saturate_i32(std::int64_t{r.top} - origin.value.y), saturate_i32(r.width()),
                           saturate_i32(r.height()), platform::kPosNoZOrder | platform::kPosNoActivate);
  if (!moved) return;
  tell_page_rect_changed(app);
}

void mini_tank_moved_task(shell::App& app, platform::StopFlag& stop, const MiniTankMoved& task) {
  if (stop.is_set()) return;
  repaint_desktop(app.state<platform::DesktopLayer>(), task.worker_w, task.progman,
                  std::make_pair(task.old_rect, task.new_rect));
  tell_page_rect_changed(app);
}

void run_watcher_task(shell::App& app, platform::StopFlag& stop, const WatcherTask& task) {
  if (const auto* place = std::get_if<PlaceMiniTank>(&task))
    place_mini_tank_task(app, stop, *place);
  else
    mini_tank_moved_task(app, stop, std::get<MiniTankMoved>(task));
}

}  // namespace wallpaper
