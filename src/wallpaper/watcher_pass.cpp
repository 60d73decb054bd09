/*
 * Works out what one round of the desktop watcher has to report, returning events and window tasks
 * instead of carrying them out. A giant tank is tested for being covered, which puts it to sleep;
 * a mini tank has its own rectangle, the cat and the background watched. Either then has the
 * cursor followed unless asleep. The state remembers what was last seen or sent, so that unchanged
 * readings stay quiet from one pass to the next.
 */
#include "wallpaper/watcher_pass.hpp"

#include <array>
#include <utility>

#include "wallpaper/client_area.hpp"
#include "wallpaper/physical_pixels.hpp"
#include "wallpaper/wallpaper_geometry.hpp"

namespace wallpaper {
namespace {

using platform::Point;

// A window this close to the monitor's edges counts as covering it.
constexpr std::int64_t kCoverSlack = 2;

// The desktop itself and the taskbars never put the tank to sleep.
constexpr std::array<const char*, 4> kDesktopClasses = {"Progman", "WorkerW", "Shell_TrayWnd",
                                                        "Shell_SecondaryTrayWnd"};

// With a slack of 2, a frame of 2,2,1918,1078 still covers a 1920 x 1080 area, while one starting
// at 3 does not. The 64-bit sums keep the slack from overflowing at extreme coordinates.
bool covers(const ScreenRect& frame, const ScreenRect& area) {
  return frame.left <= std::int64_t{area.left} + kCoverSlack && frame.top <= std::int64_t{area.top} + kCoverSlack &&
         frame.right >= std::int64_t{area.right} - kCoverSlack &&
         frame.bottom >= std::int64_t{area.bottom} - kCoverSlack;
}

// The bounds test also rules out an empty rectangle, so the divisions are never by zero and the
// fractions stay from 0 up to, but not including, 1. For example, x = 480 in a width of 1920 gives
// 0.25.
std::optional<Cursor> fractions_inside(const Point& p, const ScreenRect& r) {
  if (p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom) return std::nullopt;
  return Cursor{static_cast<double>(std::int64_t{p.x} - r.left) / static_cast<double>(r.width()),
                static_cast<double>(std::int64_t{p.y} - r.top) / static_cast<double>(r.height())};
}

ScreenRect box_of(const catlink::PixelRect& r) {
  // The sums fit: the cat record was checked for that.
  return ScreenRect{r.x, r.y, static_cast<std::int32_t>(std::int64_t{r.x} + r.w),
                    static_cast<std::int32_t>(std::int64_t{r.y} + r.h)};
}

}  // namespace

base::Json cursor_json(const Cursor& cursor) { return base::Json{{"x", cursor.x}, {"y", cursor.y}}; }

bool WatcherState::Due::take(std::chrono::steady_clock::time_point now, std::chrono::milliseconds period) {
  if (at && now < *at) return false;
  // Counted from now rather than from the missed deadline, so a late pass is not followed by a
  // burst of catch-up runs.
  at = now + period;
  return true;
}

WatcherState::WatcherState(platform::DesktopLayer& layer, PrimaryWorkRead primary_work, WatcherInput input,
                           std::unique_ptr<platform::RootBackgroundWatch> background)
    : layer_(layer),
      primary_work_(std::move(primary_work)),
      input_(std::move(input)),
      background_(std::move(background)) {
  // Starting from the rectangles used at attach time lets the first pass notice a move made since
  // then, without reporting an unchanged position.
  last_tank_ = input_.tank_rect;
  last_cat_ = input_.cat_box;
}

WatcherOutput WatcherState::pass(const WatcherNow& now) {
  WatcherOutput out;
  if (!input_.is_mini) {
    if (sleep_test_.take(now.monotonic, kSleepTestPeriod)) test_sleep(out);
  } else {
    // The tank is read first because the peer test in poll_cat needs its current rectangle.
    const std::optional<ScreenRect> tank = watch_tank_rect(out);
    if (cat_poll_.take(now.monotonic, kCatPollPeriod)) poll_cat(now, tank, out);
    if (background_ && background_->changed()) out.events.push_back({kMiniRectEvent, base::Json(nullptr)});
  }
  // Comes after the sleep test, so the pass that finds the tank covered already sends no cursor.
  if (!sleeping_) follow_cursor(out);
  return out;
}

bool WatcherState::giant_covered() {
  const WindowHandle fg = layer_.foreground_window();
  if (fg == 0 || fg == input_.worker_w || fg == input_.tank_window || fg == layer_.shell_window()) return false;
  if (!layer_.is_visible(fg) || layer_.is_iconic(fg)) return false;
  auto cls = layer_.class_name(fg);
  if (!cls) return false;
  for (const char* desktop : kDesktopClasses)
    if (cls.value() == desktop) return false;
  // Cloaked windows count as visible to the system although nothing of them is drawn. If this read
  // fails, the window is still considered.
  if (auto cloaked = layer_.is_cloaked(fg); cloaked && cloaked.value()) return false;
  std::optional<ScreenRect> frame;
  if (auto bounds = layer_.frame_bounds(fg))
    frame = bounds.value();
  else if (auto rect = layer_.window_rect(fg))
    frame = rect.value();
  if (!frame) return false;
  if (covers(*frame, input_.giant_rect)) return true;
  // A maximised window may stop at the taskbar: with a bottom of 1040 it misses a 1080-high
  // monitor, yet covers the work area. Other windows must cover the full monitor.
  if (!layer_.is_zoomed(fg)) return false;
  auto work = primary_work_ ? primary_work_() : base::Result<ScreenRect>::failure("no monitor reader");
  return work && covers(*frame, work.value());
}

void WatcherState::test_sleep(WatcherOutput& out) {
  const bool covered = giant_covered();
  if (covered == sleeping_) return;
  out.events.push_back({kWallpaperSleepEvent, base::Json(covered)});
  sleeping_ = covered;
  // Forgetting the cursor makes the first position after waking go out even if it has not moved.
  cursor_inside_ = false;
}

std::optional<ScreenRect> WatcherState::watch_tank_rect(WatcherOutput& out) {
  std::optional<ScreenRect> now = physical_client_rect(layer_, input_.tank_window);
  // A failed read keeps last_tank_, so a later move is still measured from the last good
  // rectangle.
  if (!now) return now;
  if (last_tank_ && *last_tank_ != *now)
    out.tasks.emplace_back(MiniTankMoved{input_.worker_w, input_.progman, *last_tank_, *now});
  last_tank_ = now;
  return now;
}

void WatcherState::poll_cat(const WatcherNow& now, const std::optional<ScreenRect>& tank, WatcherOutput& out) {
  // One read of the cat's window serves both the placement and the peer.
  std::optional<catlink::CatWindow> cat;
  if (input_.sync_folder) cat = catlink::fresh_cat_window(*input_.sync_folder, now.unix_ms);

  std::optional<ScreenRect> box;
  if (cat) box = box_of(cat->rect);
  // Since last_cat_ is cleared when the cat vanishes, its return queues a placement even at the
  // same spot.
  if (box && (!last_cat_ || *last_cat_ != *box))
    out.tasks.emplace_back(PlaceMiniTank{input_.tank_window, input_.worker_w, *box});
  // A cat that vanished leaves the tank where it is.
  last_cat_ = box;

  std::optional<Peer> peer;
  // Reach is measured to the drawn glass, not to the window around it. An unreadable tank
  // rectangle means no peer.
  if (cat && !cat->peeking && tank &&
      cat_within_reach(cat->rect, wallpaper_geometry::mini_glass_rect(*tank), cat->dpi)) {
    std::optional<CatEvent> event = read_cat_event(*input_.sync_folder);
    // A stale event is dropped, but the peer itself is still reported.
    if (event && !cat_event_fresh(*event, now.unix_ms)) event.reset();
    peer = make_peer(*cat, *tank, std::move(event));
  }
  // Losing the peer is a change too, so the page is told once when the cat goes out of reach.
  if (peer == last_peer_) return;
  out.events.push_back({kCatGlassPeerEvent, peer_payload(peer)});
  last_peer_ = std::move(peer);
}

std::optional<Cursor> WatcherState::cursor_inside() {
  if (!input_.is_mini) {
    auto pos = layer_.cursor_pos();
    if (!pos) return std::nullopt;
    return fractions_inside(pos.value(), input_.giant_rect);
  }
  // The scope must last through both reads below, so that cursor and rectangle are in the same
  // physical pixels.
  PhysicalPixelScope scope(layer_);
  if (!scope.entered()) return std::nullopt;
  // Once the tank was taken out of the desktop, its cursor is not ours.
  if (layer_.ancestor_parent(input_.tank_window) != input_.worker_w) return std::nullopt;
  auto pos = layer_.physical_cursor_pos();
  if (!pos) return std::nullopt;
  auto tank = client_rect_on_screen(layer_, input_.tank_window);
  if (!tank || tank->width() < 1 || tank->height() < 1) return std::nullopt;
  return fractions_inside(pos.value(), tank.value());
}

void WatcherState::follow_cursor(WatcherOutput& out) {
  const std::optional<Cursor> inside = cursor_inside();
  const char* event = input_.is_mini ? kMiniCursorEvent : kWallpaperCursorEvent;
  if (inside) {
    const bool same = cursor_inside_ && inside->x == last_cursor_.x && inside->y == last_cursor_.y;
    if (!same) out.events.push_back({event, cursor_json(*inside)});
    cursor_inside_ = true;
    last_cursor_ = *inside;
    return;
  }
  // Real fractions are never negative, so -1,-1 can stand for the cursor having left. It is sent
  // once, for the mini tank only; the giant tank just stops reporting.
  if (cursor_inside_ && input_.is_mini) out.events.push_back({kMiniCursorEvent, cursor_json(Cursor{-1, -1})});
  cursor_inside_ = false;
}

}  // namespace wallpaper
