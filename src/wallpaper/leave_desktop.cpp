#include "wallpaper/leave_desktop.hpp"

#include <array>
#include <optional>
#include <string>

#include "wallpaper/detached_glass.hpp"
#include "wallpaper/physical_pixels.hpp"

namespace wallpaper {

namespace {

using platform::DesktopLayer;

ScreenRect moved_by(const ScreenRect& r, const platform::Point& origin) {
  return {r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
}

std::int32_t edge_span(std::int64_t span) { return static_cast<std::int32_t>(span); }

// The later of two failures is the one answered.
void keep_failure(std::optional<std::string>& last, std::string message) { last = std::move(message); }

}  // namespace

void stop_wallpaper_watcher(WallpaperSession& session) {
  (void)platform::join_at_exit(session.watcher, "wallpaper watcher");
}

void repaint_desktop(DesktopLayer& layer, WindowHandle worker_w, WindowHandle progman,
                     const std::optional<std::pair<ScreenRect, ScreenRect>>& rects) {
  // The rectangles are physical pixels; without the switch the redraw
  // would land scaled. A failed switch still repaints, just less exactly.
  std::optional<PhysicalPixelScope> scope;
  if (rects) scope.emplace(layer);

  // Setting the same wallpaper again makes the shell draw it anew, so the
  // place the tank left never keeps a stale picture.
  if (auto path = layer.wallpaper_path(); path && !path.value().empty()) (void)layer.set_wallpaper_path(path.value());

  for (WindowHandle window : std::array{worker_w, progman}) {
    if (!layer.is_window(window)) continue;
    const platform::AmbiguousResult<platform::Point> origin = layer.client_origin(window);
    if (rects && !origin.failed()) {
      (void)layer.redraw_window(window, moved_by(rects->first, origin.value), platform::kRedrawDesktop);
      (void)layer.redraw_window(window, moved_by(rects->second, origin.value), platform::kRedrawDesktop);
    } else {
      (void)layer.redraw_window(window, std::nullopt, platform::kRedrawDesktop);
    }
  }
}

base::Status restore_window_placement(DesktopLayer& layer, const SavedWindowState& saved, bool keep_hidden) {
  // The scope switches back on every way out of here, the early answers
  // included.
  std::optional<PhysicalPixelScope> scope;
  if (saved.is_mini) {
    scope.emplace(layer);
    if (!scope->entered()) return scope->status();
  }

  const WindowHandle tank = saved.tank_window;
  if (!layer.is_window(tank)) {
    std::optional<std::pair<ScreenRect, ScreenRect>> rects;
    if (saved.mini_rect) rects.emplace(saved.window_rect, *saved.mini_rect);
    repaint_desktop(layer, saved.worker_w, saved.progman, rects);
    return base::Status::success();
  }

  std::optional<ScreenRect> attached_rect;
  if (saved.is_mini)
    if (auto read = layer.window_rect(tank)) attached_rect = read.value();

  if (auto parent = layer.set_parent(tank, 0); parent.failed())
    return base::Status::failure(os_failure(kSetParentFailed, parent.last_error));

  std::optional<std::string> failure;
  (void)layer.show_window(tank, platform::kShowHide);
  // The visible bit is left to the show below: written back with the
  // style, it would show a window that is to stay hidden.
  if (auto written = layer.set_style(tank, saved.style & ~platform::kStyleVisible); written.failed())
    keep_failure(failure, os_failure(kStyleUpdateFailed, written.last_error));
  if (auto written = layer.set_ex_style(tank, saved.ex_style); written.failed())
    keep_failure(failure, os_failure(kStyleUpdateFailed, written.last_error));

  const ScreenRect& r = saved.window_rect;
  const WindowHandle band =
      (saved.ex_style & platform::kExStyleTopmost) ? platform::kInsertTopmost : platform::kInsertNoTopmost;
  if (auto placed = layer.set_window_pos(tank, band, r.left, r.top, edge_span(r.width()), edge_span(r.height()),
                                         platform::kPosNoActivate | platform::kPosFrameChanged);
      !placed)
    keep_failure(failure, os_failure(kRestoreSizeFailed, placed.error()));

  if (!keep_hidden && saved.was_visible) {
    if (!saved.is_mini)
      if (auto placed = layer.set_placement(tank, saved.placement); !placed)
        keep_failure(failure, os_failure(kRestorePlacementFailed, placed.error()));
    if (!layer.is_visible(tank)) (void)layer.show_window(tank, platform::kShowNoActivate);
  }

  if (saved.is_mini) {
    std::optional<std::pair<ScreenRect, ScreenRect>> rects;
    if (attached_rect)
      rects.emplace(saved.window_rect, *attached_rect);
    else if (saved.mini_rect)
      rects.emplace(saved.window_rect, *saved.mini_rect);
    repaint_desktop(layer, saved.worker_w, saved.progman, rects);
  } else {
    repaint_desktop(layer, saved.worker_w, saved.progman, std::nullopt);
  }

  if (failure) return base::Status::failure(*failure);
  return base::Status::success();
}

base::Status close_wallpaper_session(shell::App& app, SessionSlot& slot, catlink::CatGlass& cat_glass,
                                     bool keep_hidden) {
  auto session = slot.lock();
  if (!session->has_value()) return base::Status::success();
  // The watcher never takes the session lock, so waiting for it here
  // cannot deadlock.
  stop_wallpaper_watcher(**session);
  // A window that could not be given back keeps its session (its watcher
  // already stopped), so a later leave tries the restore again.
  const SavedWindowState saved = (*session)->saved;
  if (base::Status restored = restore_window_placement(app.state<DesktopLayer>(), saved, keep_hidden); !restored)
    return restored;
  session->reset();

  if (saved.is_mini) {
    // The cat stops drawing its glass against a tank that is gone.
    (void)app.emit("cat-glass-peer", base::Json(nullptr), shell::EmitTarget::window("main"));
    write_detached_fish_glass(app, cat_glass, saved.tank_window);
  }
  return base::Status::success();
}

base::Status detach_leftover_desktop_parent(DesktopLayer& layer, WindowHandle window) {
  auto parent_class = layer.class_name(layer.ancestor_parent(window));
  if (!parent_class || (parent_class.value() != "WorkerW" && parent_class.value() != "Progman"))
    return base::Status::success();

  if (auto parent = layer.set_parent(window, 0); parent.failed())
    return base::Status::failure(os_failure(kSetParentFailed, parent.last_error));
  auto style = layer.style(window);
  if (!style) return base::Status::failure(os_failure(kStyleUpdateFailed, style.error()));
  constexpr std::uint64_t kNotTopLevel = platform::kStylePopup | platform::kStyleChild | platform::kStyleDisabled;
  if (auto written = layer.set_style(window, (style.value() & ~kNotTopLevel) | platform::kStylePopup); written.failed())
    return base::Status::failure(os_failure(kStyleUpdateFailed, written.last_error));
  auto ex_style = layer.ex_style(window);
  if (!ex_style) return base::Status::failure(os_failure(kStyleUpdateFailed, ex_style.error()));
  constexpr std::uint64_t kPassive = platform::kExStyleNoActivate | platform::kExStyleTransparent;
  if (auto written = layer.set_ex_style(window, ex_style.value() & ~kPassive); written.failed())
    return base::Status::failure(os_failure(kStyleUpdateFailed, written.last_error));
  return base::Status::success();
}

}  // namespace wallpaper
