/*
 * Puts the tank window behind the desktop icons as a child of Explorer's WorkerW and starts a
 * watcher for it. plan_attach finds the desktop windows and records the tank's present state; the
 * tank is then hidden, and press_into_desktop changes stacking, styles, parent and position, in
 * that order. Once the tank is hidden, a failure goes through with_restore, which puts the saved
 * state back. The session is stored last, when the watcher has started.
 */
#include "wallpaper/attach_desktop.hpp"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "catlink/sync_folder.hpp"
#include "platform/clock.hpp"
#include "platform/monitors.hpp"
#include "wallpaper/client_area.hpp"
#include "wallpaper/leave_desktop.hpp"
#include "wallpaper/physical_pixels.hpp"
#include "wallpaper/wallpaper_geometry.hpp"
#include "wallpaper/wallpaper_watcher.hpp"

namespace wallpaper {
namespace {

namespace fs = std::filesystem;
using base::Status;
using platform::DesktopLayer;
using platform::Point;

constexpr const char* kNoProgman = "找不到 Explorer 的 Progman 窗口。";
constexpr const char* kWorkerWRequestFailed = "Explorer WorkerW 请求失败";
constexpr const char* kNoWorkerW = "找不到位于桌面图标后方的 WorkerW；未改变窗口。";
constexpr const char* kHostPointFailed = "转换壁纸宿主坐标失败";
constexpr const char* kSaveFailed = "保存窗口位置失败";
constexpr const char* kBehindIconsFailed = "无法将 WorkerW 放到桌面图标后方";
constexpr const char* kNotTopmostFailed = "取消迷你缸置顶失败";
constexpr const char* kGiantSizeFailed = "调整壁纸窗口尺寸失败";
constexpr const char* kOriginFailed = "映射客户区原点失败";
constexpr const char* kClientFailed = "读取客户区失败";
constexpr const char* kCornerOutsideClient = "WorkerW 客户区无法完整容纳猫角迷你缸。";
constexpr const char* kMoveMiniFailed = "移动迷你缸到猫角预设失败";
constexpr const char* kReadBackFailed = "读取窗口屏幕矩形失败";
constexpr const char* kExplorerMovedIt = "Explorer 重挂载后未使用猫角预设的矩形，已取消压入。";
constexpr const char* kWatcherNotStarted = "壁纸线程未启动：";
constexpr const char* kRestoreJoin = "；恢复：";

constexpr const char* kIconView = "SHELLDLL_DefView";
constexpr const char* kWorkerWClass = "WorkerW";

// Explorer's request for a WorkerW behind the icons, asked twice: plain,
// then with the parameters newer shells want.
constexpr std::uint32_t kTimeoutMs = 1000;
constexpr std::uintptr_t kSpawnWParam = 0x0D;
constexpr std::intptr_t kSpawnLParam = 1;

// The saved style is cut down to the kept bits before the attached ones are added: 0x14CF0000
// leaves 0x14000000 and becomes 0x5C000000. The saved value itself stays untouched for the
// restore.
constexpr std::uint64_t kKeptStyle = 0x1630FFFF;
constexpr std::uint64_t kAttachedStyle = 0x48000000;  // child, disabled
// Works like the pair above: 0x00040108 keeps none of its bits and becomes 0x080000A0.
constexpr std::uint64_t kKeptExStyle = 0xF7FBFC56;
constexpr std::uint64_t kAttachedExStyle = 0x080000A0;  // transparent, tool window, no-activate

constexpr std::uint32_t kZOrderOnly = platform::kPosNoSize | platform::kPosNoMove | platform::kPosNoActivate;
// The frame-changed flag makes Windows apply the styles set just before; it may otherwise go on
// using cached frame data.
constexpr std::uint32_t kGiantPlace = platform::kPosNoActivate | platform::kPosFrameChanged | platform::kPosShowWindow;
// Has no show flag, because place_mini shows the window itself after the move.
constexpr std::uint32_t kMiniPlace = platform::kPosNoActivate | platform::kPosFrameChanged;

Status fail(std::string message) { return Status::failure(std::move(message)); }
Status os_fail(const char* message, const platform::OsError& error) { return fail(os_failure(message, error)); }

bool fits_i32(std::int64_t v) {
  return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

// A cat window with an area whose far edges are 32-bit numbers.
std::optional<ScreenRect> cat_box_of(const catlink::PixelRect& r) {
  // Added in 64 bits so that a far edge cannot wrap: x = 2147483000 with w = 1000 gives
  // 2147484000, above the 32-bit maximum of 2147483647, and the box is refused.
  const std::int64_t right = std::int64_t{r.x} + r.w, bottom = std::int64_t{r.y} + r.h;
  if (r.w <= 0 || r.h <= 0 || !fits_i32(right) || !fits_i32(bottom)) return std::nullopt;
  return ScreenRect{r.x, r.y, static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)};
}

// The cat's window: from a fresh record, else from one the cat left behind
// that still describes a real window (the cat may have stopped writing
// while it stands where it stood).
std::optional<ScreenRect> find_cat_box(const std::optional<fs::path>& folder) {
  if (!folder) return std::nullopt;
  // A fresh record with an unusable rectangle does not end the search; the file is then read again
  // without the age test.
  if (auto fresh = catlink::fresh_cat_window(*folder, platform::unix_time_ms()))
    if (auto box = cat_box_of(fresh->rect)) return box;
  auto cat = catlink::read_cat_window(*folder);
  // The finite test is needed beside the sign test, since a scale that is not a number would pass
  // "dpi <= 0" as false.
  if (!cat || cat->v != 1 || !std::isfinite(cat->dpi) || cat->dpi <= 0) return std::nullopt;
  return cat_box_of(cat->rect);
}

bool has_icon_view(DesktopLayer& layer, WindowHandle window) { return layer.find_window(window, 0, kIconView) != 0; }

struct DesktopHost {
  WindowHandle progman = 0;
  WindowHandle worker_w = 0;
  // The window the WorkerW is stacked behind: a top-level window holding the icon view, or the
  // icon view itself inside Progman.
  WindowHandle icon_host = 0;
};

// A hidden parent would keep the tank hidden too, and a WorkerW holding the icon view is the
// icons' own layer, not the one behind them.
bool usable_worker_w(DesktopLayer& layer, WindowHandle w) {
  return w != 0 && layer.is_visible(w) && !has_icon_view(layer, w);
}

// The WorkerW that lies right behind the icons: the top-level one after
// the window holding the icon view, or, where the icon view lives in
// Progman itself, a WorkerW child of Progman.
Status find_worker_w(DesktopLayer& layer, DesktopHost& host) {
  // A failed enumeration is no error here: the search goes on inside Progman.
  if (auto windows = layer.top_level_windows()) {
    for (WindowHandle p : windows.value()) {
      if (!has_icon_view(layer, p)) continue;
      const WindowHandle next = layer.find_window(0, p, kWorkerWClass);
      if (!usable_worker_w(layer, next)) continue;
      host.worker_w = next;
      host.icon_host = p;
      return Status::success();
    }
  }
  const WindowHandle icons = layer.find_window(host.progman, 0, kIconView);
  if (icons == 0) return fail(kNoWorkerW);
  // Each search continues after the WorkerW last seen, so unusable ones are passed over until none
  // is left.
  for (WindowHandle w = layer.find_window(host.progman, 0, kWorkerWClass); w != 0;
       w = layer.find_window(host.progman, w, kWorkerWClass)) {
    if (!usable_worker_w(layer, w)) continue;
    host.worker_w = w;
    // The icon view and this WorkerW are both children of Progman, and stacking order is set
    // between siblings, so the view itself is recorded rather than its parent.
    host.icon_host = icons;
    return Status::success();
  }
  return fail(kNoWorkerW);
}

// Shared edges count as inside.
bool inside(const ScreenRect& inner, const ScreenRect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// What is known once the desktop was found and the window saved, before
// anything was changed.
struct Plan {
  DesktopHost host;
  SavedWindowState saved;
  Point giant_origin;  // the monitor's corner in the WorkerW's client coordinates
};

// Steps that only read: a failure here leaves the window as it was.
base::Result<Plan> plan_attach(DesktopLayer& layer, platform::Monitors& monitors, WindowHandle tank,
                               const std::optional<ScreenRect>& cat_box, bool is_mini) {
  using Out = base::Result<Plan>;
  auto failed = [](Status s) { return Out::failure(s.error()); };
  Plan plan;
  DesktopHost& host = plan.host;
  host.progman = layer.find_window(0, 0, "Progman");
  if (host.progman == 0) return Out::failure(kNoProgman);

  (void)layer.send_message_timeout(host.progman, platform::kSpawnWorkerW, 0, 0, kTimeoutMs);
  // The requests have to come before the search, as the WorkerW may not exist until Explorer has
  // handled them. The first answer is ignored; a failure of this second one ends the attempt.
  auto spawned =
      layer.send_message_timeout(host.progman, platform::kSpawnWorkerW, kSpawnWParam, kSpawnLParam, kTimeoutMs);
  if (!spawned) return failed(os_fail(kWorkerWRequestFailed, spawned.error()));
  if (Status found = find_worker_w(layer, host); !found) return failed(found);

  SavedWindowState& saved = plan.saved;
  if (!is_mini) {
    auto monitor = wallpaper_geometry::primary_monitor_area(monitors, true);
    if (!monitor) return Out::failure(monitor.error());
    saved.giant_rect = monitor.value();
    // A child window is placed in its parent's client coordinates, not the screen's. With the
    // WorkerW's client origin at (-1920, 0), a monitor corner at (0, 0) becomes (1920, 0).
    auto corner = layer.screen_to_client(host.worker_w, Point{saved.giant_rect.left, saved.giant_rect.top});
    if (!corner) return failed(os_fail(kHostPointFailed, corner.error()));
    plan.giant_origin = corner.value();
  }

  auto rect = layer.window_rect(tank);
  if (!rect) return failed(os_fail(kSaveFailed, rect.error()));
  auto placement = layer.placement(tank);
  if (!placement) return failed(os_fail(kSaveFailed, placement.error()));
  saved.window_rect = rect.value();
  saved.placement = placement.value();

  if (is_mini) {
    // The WorkerW's client area is passed on as a result, failure included, so mini_tank_rect
    // decides what a failed reading means. The cat's box may also be none.
    auto corner = wallpaper_geometry::mini_tank_rect(monitors, client_rect_on_screen(layer, host.worker_w), cat_box);
    if (!corner) return Out::failure(corner.error());
    saved.mini_rect = corner.value();
  }

  // The styles are part of what the window gets back; without them there
  // is nothing to undo an attachment with.
  auto style = layer.style(tank);
  if (!style) return failed(os_fail(kSaveFailed, style.error()));
  auto ex_style = layer.ex_style(tank);
  if (!ex_style) return failed(os_fail(kSaveFailed, ex_style.error()));
  saved.style = style.value();
  saved.ex_style = ex_style.value();
  saved.tank_window = tank;
  saved.worker_w = host.worker_w;
  saved.progman = host.progman;
  // Has to be read before attach_to_desktop_layer hides the tank; afterwards it would be false for
  // a window the user could see.
  saved.was_visible = layer.is_visible(tank);
  saved.is_mini = is_mini;
  return plan;
}

// Runs after set_parent and needs a plan made for the mini tank, since it dereferences mini_rect
// without a test.
Status place_mini(DesktopLayer& layer, const Plan& plan) {
  const WindowHandle tank = plan.saved.tank_window, worker_w = plan.host.worker_w;
  const ScreenRect& mini = *plan.saved.mini_rect;
  auto origin = layer.client_origin(worker_w);
  if (origin.failed()) return os_fail(kOriginFailed, origin.last_error);
  using wallpaper_geometry::saturate_i32;
  // mini is in screen coordinates, the move below in the WorkerW's. A left edge of 1500 with an
  // origin at -1920 gives x = 3420; the 64-bit difference is brought into range afterwards.
  const std::int32_t x = saturate_i32(std::int64_t{mini.left} - origin.value.x);
  const std::int32_t y = saturate_i32(std::int64_t{mini.top} - origin.value.y);
  const std::int32_t w = saturate_i32(mini.width()), h = saturate_i32(mini.height());
  const ScreenRect local{x, y, saturate_i32(std::int64_t{x} + w), saturate_i32(std::int64_t{y} + h)};
  auto client = layer.client_rect(worker_w);
  if (!client) return os_fail(kClientFailed, client.error());
  // What has to fit is the glass rectangle derived from local, not the whole window. Both sides of
  // the comparison are in the WorkerW's client coordinates.
  if (!inside(wallpaper_geometry::mini_glass_rect(local), client.value())) return fail(kCornerOutsideClient);
  if (auto moved = layer.set_window_pos(tank, platform::kInsertBottom, x, y, w, h, kMiniPlace); !moved)
    return os_fail(kMoveMiniFailed, moved.error());
  (void)layer.show_window(tank, platform::kShowNoActivate);
  // Read back in screen coordinates, so it is compared with mini and not with local.
  auto now = layer.window_rect(tank);
  if (!now) return os_fail(kReadBackFailed, now.error());
  // Explorer may move a window it re-hosts; a tank that is not in the
  // corner would cover the cat or the icons.
  if (now.value() != mini) return fail(kExplorerMovedIt);
  return Status::success();
}

// Steps that change the window; the caller gives it back when one fails.
Status press_into_desktop(DesktopLayer& layer, const Plan& plan) {
  const SavedWindowState& saved = plan.saved;
  const WindowHandle tank = saved.tank_window, worker_w = plan.host.worker_w, icons = plan.host.icon_host;
  if (icons != 0 && icons != worker_w) {
    // The four zeros are ignored: kZOrderOnly forbids moving and sizing, so only the stacking
    // changes.
    auto below = layer.set_window_pos(worker_w, icons, 0, 0, 0, 0, kZOrderOnly);
    // The giant tank covers the icons' layer anyway; the mini tank would
    // stand in front of the icons.
    if (!below && saved.is_mini) return os_fail(kBehindIconsFailed, below.error());
  }
  if (saved.is_mini)
    if (auto lowered = layer.set_window_pos(tank, platform::kInsertNoTopmost, 0, 0, 0, 0, kZOrderOnly); !lowered)
      return os_fail(kNotTopmostFailed, lowered.error());

  // The child style goes in before set_parent because Windows does not set it when a window gets a
  // new parent.
  if (auto s = layer.set_style(tank, (saved.style & kKeptStyle) | kAttachedStyle); s.failed())
    return os_fail(kStyleUpdateFailed, s.last_error);
  if (auto s = layer.set_ex_style(tank, (saved.ex_style & kKeptExStyle) | kAttachedExStyle); s.failed())
    return os_fail(kStyleUpdateFailed, s.last_error);
  // From here on the tank's position counts from the WorkerW's client origin, so both placements
  // follow this call and use converted coordinates.
  if (auto p = layer.set_parent(tank, worker_w); p.failed()) return os_fail(kSetParentFailed, p.last_error);

  if (saved.is_mini) return place_mini(layer, plan);
  const ScreenRect& g = saved.giant_rect;
  using wallpaper_geometry::saturate_i32;
  if (auto placed = layer.set_window_pos(tank, platform::kInsertBottom, plan.giant_origin.x, plan.giant_origin.y,
                                         saturate_i32(g.width()), saturate_i32(g.height()), kGiantPlace);
      !placed)
    return os_fail(kGiantSizeFailed, placed.error());
  return Status::success();
}

// The window goes back to where it was; the answer names both failures
// when that fails too.
std::string with_restore(DesktopLayer& layer, const SavedWindowState& saved, std::string message) {
  if (Status restored = restore_window_placement(layer, saved, false); !restored)
    return std::move(message) + kRestoreJoin + restored.error();
  return message;
}

}  // namespace

base::Status attach_to_desktop_layer(shell::App& app, SessionSlot& slot, WindowHandle tank_window, bool is_mini) {
  // Held until the return, so a second caller waits and then finds the finished session instead of
  // attaching the tank twice.
  auto session = slot.lock();
  if (session->has_value()) return Status::success();
  DesktopLayer& layer = app.state<DesktopLayer>();
  platform::Monitors& monitors = app.state<platform::Monitors>();

  std::optional<fs::path> sync_folder;
  std::optional<ScreenRect> cat_box;
  std::optional<PhysicalPixelScope> physical;
  if (is_mini) {
    sync_folder = catlink::sync_dir_unchecked();
    cat_box = find_cat_box(sync_folder);
    // Stays in force from planning through placement, so the corner computed, set and read back is
    // in one unit; place_mini's exact comparison depends on that. A restore after a failed press
    // also runs inside it.
    physical.emplace(layer);
    if (!physical->entered()) return physical->status();
  }

  auto plan = plan_attach(layer, monitors, tank_window, cat_box, is_mini);
  if (!plan) return fail(plan.error());
  // Refers into plan, which therefore has to outlive the restore paths and the copy into the
  // session.
  const SavedWindowState& saved = plan->saved;
  (void)layer.show_window(tank_window, platform::kShowHide);
  if (Status pressed = press_into_desktop(layer, plan.value()); !pressed)
    return fail(with_restore(layer, saved, pressed.error()));
  physical.reset();

  WatcherInput input;
  input.tank_window = tank_window;
  input.worker_w = saved.worker_w;
  input.progman = saved.progman;
  input.giant_rect = saved.giant_rect;
  input.cat_box = cat_box;
  input.is_mini = is_mini;
  if (is_mini) {
    input.sync_folder = sync_folder;
    // Measured only now, since the tank gets its final place and size while it is being attached.
    input.tank_rect = physical_client_rect(layer, tank_window);
  }
  auto watcher = start_wallpaper_watcher(app, std::move(input));
  if (!watcher) return fail(with_restore(layer, saved, kWatcherNotStarted + watcher.error()));

  // Filled completely before it goes into the slot, so a session found there means an attached
  // tank with a started watcher and the state needed to undo it.
  WallpaperSession made;
  made.watcher = std::move(watcher.value());
  made.saved = saved;
  *session = std::move(made);
  return Status::success();
}

}  // namespace wallpaper
