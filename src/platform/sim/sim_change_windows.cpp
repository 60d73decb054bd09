// Changing windows on the simulated desktop: parents, styles, position and
// z-order, showing, enabling, the foreground and redraws.
#include <utility>

#include "platform/sim/sim_desktop_internal.hpp"

namespace platform::sim {
namespace {

constexpr std::uint32_t kPosHideWindow = 0x0080;

}  // namespace

// Moves a window below another parent and returns the old one. A scripted failure with code 0
// plays the ambiguous case of the real call: the change is made, yet the caller sees 0 with error
// 0 and must check for itself.
AmbiguousResult<WindowHandle> SimDesktopLayer::set_parent(WindowHandle child, WindowHandle parent) {
  Scope s(*this);
  log("SetParent", child, s.pending);
  std::optional<OsError> failure = take_failure("SetParent", child);
  if (failure && failure->code != 0) return {0, *failure};
  Win* w = known(child, s.pending);
  const WindowHandle to = parent == 0 ? root_ : parent;
  Win* p = known(to, s.pending);
  if (!w || !p || w->handle == root_) return {0, os_error(kErrorInvalidWindowHandle)};
  // The walk starts at the new parent, so it refuses both the window itself and its descendants; a
  // cycle would make later walks up the parents endless.
  for (const Win* up = p; up; up = find(up->parent))
    if (up->handle == child) return {0, os_error(kErrorInvalidParameter)};
  const WindowHandle previous = w->parent;
  const Win* old_parent = find(previous);
  // Both origins are taken before relinking. If the old client area starts at (0, 0) and the new
  // one at (108, 131), the whole subtree moves by 108 and 131.
  const Point old_origin = old_parent ? client_origin_of(*old_parent) : Point{};
  const Point new_origin = client_origin_of(*p);
  // unlink searches the list of the current parent, so it has to run before the parent field
  // changes.
  unlink(child);
  w->parent = to;
  link_top(child);
  // The window keeps its position relative to its parent's client area.
  move_tree(child, new_origin.x - old_origin.x, new_origin.y - old_origin.y);
  write_back(*w);
  if (failure) return {0, *failure};
  return {previous, OsError{}};
}

OsResult<std::uint64_t> SimDesktopLayer::style(WindowHandle window) {
  Scope s(*this);
  log("GetWindowLongPtrW", window, s.pending);
  if (auto e = take_failure("GetWindowLongPtrW", window)) return *e;
  const Win* w = known(window, s.pending);
  if (!w) return os_error(kErrorInvalidWindowHandle);
  return w->style;
}

// Logged under the same name as style, so a failure scripted for that call hits whichever of the
// two reads comes next.
OsResult<std::uint64_t> SimDesktopLayer::ex_style(WindowHandle window) {
  Scope s(*this);
  log("GetWindowLongPtrW", window, s.pending);
  if (auto e = take_failure("GetWindowLongPtrW", window)) return *e;
  const Win* w = known(window, s.pending);
  if (!w) return os_error(kErrorInvalidWindowHandle);
  return w->ex_style;
}

AmbiguousResult<std::uint64_t> SimDesktopLayer::set_style(WindowHandle window, std::uint64_t style) {
  Scope s(*this);
  log("SetWindowLongPtrW", window, s.pending);
  std::optional<OsError> failure = take_failure("SetWindowLongPtrW", window);
  // Only a real error code stops the change; code 0 lets it through and is reported at the end.
  if (failure && failure->code != 0) return {0, *failure};
  Win* w = known(window, s.pending);
  if (!w) return {0, os_error(kErrorInvalidWindowHandle)};
  const std::uint64_t previous = std::exchange(w->style, style);
  write_back(*w);
  if (failure) return {0, *failure};
  return {previous, OsError{}};
}

// There is no write_back here, as the view handed to the owner of our windows holds just the
// rectangle and visibility.
AmbiguousResult<std::uint64_t> SimDesktopLayer::set_ex_style(WindowHandle window, std::uint64_t ex_style) {
  Scope s(*this);
  log("SetWindowLongPtrW", window, s.pending);
  std::optional<OsError> failure = take_failure("SetWindowLongPtrW", window);
  if (failure && failure->code != 0) return {0, *failure};
  Win* w = known(window, s.pending);
  if (!w) return {0, os_error(kErrorInvalidWindowHandle)};
  const std::uint64_t previous = std::exchange(w->ex_style, ex_style);
  if (failure) return {0, *failure};
  return {previous, OsError{}};
}

// Applies z-order, then position and size, then visibility and activation, as later steps depend
// on earlier ones. Coordinates come in the calling thread's pixels and relative to the parent's
// client area.
OsStatus SimDesktopLayer::set_window_pos(WindowHandle window, WindowHandle insert_after, std::int32_t x, std::int32_t y,
                                         std::int32_t cx, std::int32_t cy, std::uint32_t flags) {
  Scope s(*this);
  log("SetWindowPos", window, s.pending);
  if (auto e = take_failure("SetWindowPos", window)) return *e;
  Win* w = known(window, s.pending);
  if (!w || w->handle == root_) return os_error(kErrorInvalidWindowHandle);
  const bool top_level = w->parent == root_;

  if (!(flags & kPosNoZOrder)) {
    if (insert_after == kInsertTop) {
      unlink(window);
      link_top(window);
    } else if (insert_after == kInsertBottom) {
      // The bottom of the list lies below the topmost band, so a top-level window sent there has
      // to lose the topmost bit.
      if (top_level) w->ex_style &= ~kExStyleTopmost;
      unlink(window);
      link_bottom(window);
    } else if (insert_after == kInsertTopmost) {
      if (top_level) w->ex_style |= kExStyleTopmost;
      unlink(window);
      link_top(window);
    } else if (insert_after == kInsertNoTopmost) {
      // A window that is not topmost keeps its place.
      if (top_level && (w->ex_style & kExStyleTopmost)) {
        w->ex_style &= ~kExStyleTopmost;
        unlink(window);
        link_top(window);
      }
    } else if (insert_after != window) {
      const Win* after = known(insert_after, s.pending);
      if (!after) return os_error(kErrorInvalidWindowHandle);
      if (after->parent != w->parent) return os_error(kErrorInvalidParameter);
      // The window takes over the topmost bit of the one it goes behind, which keeps the topmost
      // band in one piece.
      if (top_level) w->ex_style = (w->ex_style & ~kExStyleTopmost) | (after->ex_style & kExStyleTopmost);
      unlink(window);
      link_after(window, insert_after);
    }
  }

  const Win* parent = find(w->parent);
  const Point origin = parent ? client_origin_of(*parent) : Point{};
  // Sums are made in 64 bits and clamped once, so extreme coordinates saturate instead of
  // overflowing.
  const std::int64_t width = (flags & kPosNoSize) ? w->rect.width() : std::int64_t{to_physical(cx)};
  const std::int64_t height = (flags & kPosNoSize) ? w->rect.height() : std::int64_t{to_physical(cy)};
  const std::int64_t left = (flags & kPosNoMove) ? w->rect.left : std::int64_t{origin.x} + to_physical(x);
  const std::int64_t top = (flags & kPosNoMove) ? w->rect.top : std::int64_t{origin.y} + to_physical(y);
  const ScreenRect old = w->rect;
  w->rect = {clamp32(left), clamp32(top), clamp32(left + width), clamp32(top + height)};
  // Children store screen pixels, so they have to be shifted by hand when the parent's corner
  // moves; a pure resize leaves them alone.
  for (WindowHandle c : siblings(window)) move_tree(c, w->rect.left - old.left, w->rect.top - old.top);
  // The restored rectangle follows only while the window is neither minimized nor maximized, so a
  // later restore still finds the old one.
  if (!w->iconic && !w->zoomed) w->normal = w->rect;

  if (flags & kPosShowWindow) w->style |= kStyleVisible;
  if (flags & kPosHideWindow) w->style &= ~kStyleVisible;
  // Tested after the show and hide flags, so a window hidden by this very call does not become the
  // foreground.
  if (!(flags & kPosNoActivate) && top_level && !(w->style & kStyleDisabled) && (w->style & kStyleVisible))
    foreground_ = window;
  write_back(*w);
  return os_ok();
}

// Returns whether the window was visible before, not whether the call worked; a scripted failure
// or an unknown window also gives false.
bool SimDesktopLayer::show_window(WindowHandle window, int command) {
  Scope s(*this);
  log("ShowWindow", window, s.pending);
  if (take_failure("ShowWindow", window)) return false;
  Win* w = known(window, s.pending);
  if (!w || w->handle == root_) return false;
  const bool was_visible = (w->style & kStyleVisible) != 0;
  const bool top_level = w->parent == root_;
  // Goes back to the restored rectangle and takes the children along; a window that is already
  // restored keeps its rectangle.
  auto restore = [&] {
    if (w->iconic || w->zoomed) {
      const ScreenRect old = w->rect;
      w->rect = w->normal;
      for (WindowHandle c : siblings(window)) move_tree(c, w->rect.left - old.left, w->rect.top - old.top);
    }
    w->iconic = w->zoomed = false;
  };
  switch (command) {
    case kShowHide:
      w->style &= ~kStyleVisible;
      break;
    case 1:  // SW_SHOWNORMAL
    case kShowRestore:
      w->style |= kStyleVisible;
      restore();
      if (top_level) foreground_ = window;
      break;
    case kShowNoActivate:
      w->style |= kStyleVisible;
      restore();
      break;
    case 5:  // SW_SHOW
      w->style |= kStyleVisible;
      if (top_level) foreground_ = window;
      break;
    case 8:  // SW_SHOWNA
      w->style |= kStyleVisible;
      break;
    case 2:  // SW_SHOWMINIMIZED
    case 6:  // SW_MINIMIZE
    case 7:  // SW_SHOWMINNOACTIVE
      w->style |= kStyleVisible;
      w->iconic = true;
      w->zoomed = false;
      // No other window is chosen in its place, so the foreground is empty until something sets
      // it.
      if (foreground_ == window) foreground_ = 0;
      break;
    case 3:  // SW_MAXIMIZE
      w->style |= kStyleVisible;
      w->iconic = false;
      w->zoomed = true;
      if (top_level) foreground_ = window;
      break;
    default:
      break;
  }
  write_back(*w);
  return was_visible;
}

// Returns whether the window was disabled before, as EnableWindow does, so false is also the
// answer for a window that was enabled.
bool SimDesktopLayer::enable_window(WindowHandle window, bool enabled) {
  Scope s(*this);
  log("EnableWindow", window, s.pending);
  if (take_failure("EnableWindow", window)) return false;
  Win* w = known(window, s.pending);
  if (!w) return false;
  const bool was_disabled = (w->style & kStyleDisabled) != 0;
  w->style = enabled ? (w->style & ~kStyleDisabled) : (w->style | kStyleDisabled);
  return was_disabled;
}

bool SimDesktopLayer::set_foreground_window(WindowHandle window) {
  Scope s(*this);
  log("SetForegroundWindow", window, s.pending);
  if (take_failure("SetForegroundWindow", window)) return false;
  const Win* w = known(window, s.pending);
  if (!w || w->handle == root_) return false;
  while (w->parent != root_) w = find(w->parent);
  // The top-level ancestor becomes the foreground, not the child that was named, and is raised
  // within its own topmost or normal band.
  foreground_ = w->handle;
  unlink(w->handle);
  link_top(w->handle);
  return true;
}

OsStatus SimDesktopLayer::redraw_window(WindowHandle window, const std::optional<ScreenRect>& client_rect,
                                        std::uint32_t flags) {
  Scope s(*this);
  log("RedrawWindow", window, s.pending);
  if (auto e = take_failure("RedrawWindow", window)) return *e;
  if (!known(window, s.pending)) return os_error(kErrorInvalidWindowHandle);
  // The rectangle is kept in physical pixels, so records from threads of different DPI awareness
  // compare alike; without a rectangle the record has none.
  std::optional<ScreenRect> physical;
  if (client_rect)
    physical = ScreenRect{to_physical(client_rect->left), to_physical(client_rect->top),
                          to_physical(client_rect->right), to_physical(client_rect->bottom)};
  redraws_.push_back({window, physical, flags});
  return os_ok();
}

}  // namespace platform::sim
