// Reading windows on the simulated desktop, in the calling thread's
// coordinates: rectangles, client areas, placements and states.
#include "platform/sim/sim_desktop_internal.hpp"
#include "platform/virtual_desktop/virtual_desktop.hpp"

namespace platform::sim {

OsResult<ScreenRect> SimDesktopLayer::window_rect(WindowHandle window) {
  Scope s(*this);
  log("GetWindowRect", window, s.pending);
  if (auto e = take_failure("GetWindowRect", window)) return *e;
  // For a window of this program, known first takes over the rectangle the shell reports, so
  // w->rect must be read after it.
  const Win* w = known(window, s.pending);
  if (!w) return os_error(kErrorInvalidWindowHandle);
  return to_logical(w->rect);
}

OsResult<ScreenRect> SimDesktopLayer::client_rect(WindowHandle window) {
  Scope s(*this);
  log("GetClientRect", window, s.pending);
  if (auto e = take_failure("GetClientRect", window)) return *e;
  const Win* w = known(window, s.pending);
  if (!w) return os_error(kErrorInvalidWindowHandle);
  const ScreenRect c = client_screen_rect(*w);
  // A client rectangle starts at (0, 0) by definition, so only its size is converted. A captioned
  // window of 800 x 600 loses 8 + 8 across and 31 + 8 down, which gives 784 x 561 at 96 DPI.
  return ScreenRect{0, 0, to_logical(clamp32(c.width())), to_logical(clamp32(c.height()))};
}

AmbiguousResult<Point> SimDesktopLayer::client_origin(WindowHandle window) {
  Scope s(*this);
  log("MapWindowPoints", window, s.pending);
  std::optional<OsError> failure = take_failure("MapWindowPoints", window);
  // MapWindowPoints returns 0 both on failure and for a zero offset, and the error code tells them
  // apart. A failure scripted with code 0 therefore goes on to the normal answer.
  if (failure && failure->code != 0) return {Point{}, *failure};
  const Win* w = known(window, s.pending);
  if (!w) return {Point{}, os_error(kErrorInvalidWindowHandle)};
  // A zero answer with no error still maps the points: the origin is right.
  return {to_logical(client_origin_of(*w)), OsError{}};
}

OsResult<Point> SimDesktopLayer::screen_to_client(WindowHandle window, Point screen) {
  Scope s(*this);
  log("ScreenToClient", window, s.pending);
  if (auto e = take_failure("ScreenToClient", window)) return *e;
  const Win* w = known(window, s.pending);
  if (!w) return os_error(kErrorInvalidWindowHandle);
  const Point origin = client_origin_of(*w);
  const Point physical{to_physical(screen.x), to_physical(screen.y)};
  // Both points are physical when they are subtracted, and the difference is converted once at the
  // end. The 64-bit step keeps far-apart coordinates from overflowing before the clamp.
  return to_logical(Point{clamp32(std::int64_t{physical.x} - origin.x), clamp32(std::int64_t{physical.y} - origin.y)});
}

OsResult<WindowPlacement> SimDesktopLayer::placement(WindowHandle window) {
  Scope s(*this);
  log("GetWindowPlacement", window, s.pending);
  if (auto e = take_failure("GetWindowPlacement", window)) return *e;
  const Win* w = known(window, s.pending);
  if (!w) return os_error(kErrorInvalidWindowHandle);
  const Win* parent = find(w->parent);
  // Normal positions are reported relative to the parent's client area. A child at x = 150 whose
  // parent's client area starts at x = 100 reads 50; for a top-level window the root's origin is
  // (0, 0).
  const Point origin = parent ? client_origin_of(*parent) : Point{};
  WindowPlacement p;
  // Minimised wins when both flags are set.
  p.show_cmd = w->iconic ? 2 : (w->zoomed ? 3 : 1);
  p.min_position = {-1, -1};
  p.max_position = {-1, -1};
  p.normal_position = to_logical(offset(w->normal, -std::int64_t{origin.x}, -std::int64_t{origin.y}));
  return p;
}

OsStatus SimDesktopLayer::set_placement(WindowHandle window, const WindowPlacement& placement) {
  Scope s(*this);
  log("SetWindowPlacement", window, s.pending);
  if (auto e = take_failure("SetWindowPlacement", window)) return *e;
  Win* w = known(window, s.pending);
  if (!w || w->handle == root_) return os_error(kErrorInvalidWindowHandle);
  // Checked before the first change, so a refused placement leaves the window as it was.
  if (placement.length != 44) return os_error(kErrorInvalidParameter);
  const Win* parent = find(w->parent);
  const Point origin = parent ? client_origin_of(*parent) : Point{};
  const ScreenRect& n = placement.normal_position;
  // The reverse of placement(): first to physical pixels, then from the parent's client area to
  // the screen, which is how normal is stored.
  w->normal = offset(ScreenRect{to_physical(n.left), to_physical(n.top), to_physical(n.right), to_physical(n.bottom)},
                     origin.x, origin.y);
  const bool top_level = w->parent == root_;
  // Sets the window's rectangle and shifts its children by as much as the top left corner moved.
  // From (100, 100) to (130, 90) they move by (30, -10) and keep their sizes.
  auto place = [&](const ScreenRect& r) {
    const ScreenRect old = w->rect;
    w->rect = r;
    for (WindowHandle c : siblings(window)) move_tree(c, w->rect.left - old.left, w->rect.top - old.top);
  };
  switch (placement.show_cmd) {
    case kShowHide:
      w->style &= ~kStyleVisible;
      // Hiding keeps the minimised or maximised state, and a window in such a state also keeps its
      // current rectangle; the new normal position waits for a restore.
      if (!w->iconic && !w->zoomed) place(w->normal);
      break;
    case 2:
    case 6:
    case 7:
      w->style |= kStyleVisible;
      // Minimising changes flags only. The rectangle and the children stay where they are.
      w->iconic = true;
      w->zoomed = false;
      break;
    case 3: {
      w->style |= kStyleVisible;
      w->iconic = false;
      w->zoomed = true;
      const MonitorAreas* primary = virtual_desktop::primary_of(config_.monitors);
      // A maximised top-level window fills the primary monitor's work area, while a child gets the
      // flag but keeps its rectangle. The normal rectangle is left alone so that a later restore
      // can return to it.
      if (top_level && primary) place(primary->work);
      if (top_level) foreground_ = window;
      break;
    }
    default:
      w->style |= kStyleVisible;
      w->iconic = w->zoomed = false;
      place(w->normal);
      // Showing a top-level window activates it, except for the two show commands tested here.
      if (top_level && placement.show_cmd != kShowNoActivate && placement.show_cmd != 8) foreground_ = window;
      break;
  }
  // The shell has to learn the new rectangle and visibility; otherwise the next known() would read
  // its old values and undo this placement.
  write_back(*w);
  return os_ok();
}

void SimDesktopLayer::read_ahead(const std::vector<WindowHandle>& windows) {
  Scope s(*this);
  log("ReadAhead", 0, s.pending);
  // Nothing is fetched or cached: the call leaves one log entry for itself and one per window, in
  // the order given.
  for (WindowHandle window : windows) log("ReadAhead", window, s.pending);
}

bool SimDesktopLayer::is_visible(WindowHandle window) {
  Scope s(*this);
  log("IsWindowVisible", window, s.pending);
  if (take_failure("IsWindowVisible", window)) return false;
  const Win* w = known(window, s.pending);
  // The window's own style is not enough: one hidden ancestor makes it invisible.
  return w && visible_chain(*w);
}

bool SimDesktopLayer::is_iconic(WindowHandle window) {
  Scope s(*this);
  log("IsIconic", window, s.pending);
  if (take_failure("IsIconic", window)) return false;
  const Win* w = known(window, s.pending);
  return w && w->iconic;
}

bool SimDesktopLayer::is_zoomed(WindowHandle window) {
  Scope s(*this);
  log("IsZoomed", window, s.pending);
  if (take_failure("IsZoomed", window)) return false;
  const Win* w = known(window, s.pending);
  return w && w->zoomed;
}

OsResult<bool> SimDesktopLayer::is_cloaked(WindowHandle window) {
  Scope s(*this);
  log("DwmGetWindowAttribute", window, s.pending);
  if (auto e = take_failure("DwmGetWindowAttribute", window)) return *e;
  const Win* w = known(window, s.pending);
  if (!w) return os_error(kErrorInvalidWindowHandle);
  return w->cloaked;
}

// The compositor answers in physical pixels whatever the thread's awareness.
OsResult<ScreenRect> SimDesktopLayer::frame_bounds(WindowHandle window) {
  Scope s(*this);
  log("DwmGetWindowAttribute", window, s.pending);
  if (auto e = take_failure("DwmGetWindowAttribute", window)) return *e;
  const Win* w = known(window, s.pending);
  if (!w) return os_error(kErrorInvalidWindowHandle);
  // Without a separate frame, the visible frame is the window rectangle itself.
  if (!w->frame_offsets) return w->rect;
  const ScreenRect& d = *w->frame_offsets;
  // The offsets are added edge by edge, so the frame follows the window when it moves. A rectangle
  // of (100, 100, 500, 400) with offsets (7, 0, -7, -7) gives (107, 100, 493, 393).
  return ScreenRect{clamp32(std::int64_t{w->rect.left} + d.left), clamp32(std::int64_t{w->rect.top} + d.top),
                    clamp32(std::int64_t{w->rect.right} + d.right), clamp32(std::int64_t{w->rect.bottom} + d.bottom)};
}

}  // namespace platform::sim
