// Reading any window on the X desktop: styles as the X state stands for
// them, rectangles, placement, states, workspaces, process, blending and
// the nearest monitor.
#include <unistd.h>

#include "platform/linux/x11_desktop_internal.hpp"
#include "platform/linux/x11_properties.hpp"
#include "platform/linux/x11_read_ahead.hpp"

namespace platform::linux_x11 {
namespace {

constexpr int kErrorNotFound = 1168;

}  // namespace

// A window that own_window finds is answered from its GTK window and record; any other handle goes
// to the X server.
OsResult<std::uint64_t> X11DesktopLayer::style(WindowHandle w) {
  if (GtkWindow* window = own_window(w)) return derived_style(window, record(w));
  return foreign_style(w, false);
}

OsResult<std::uint64_t> X11DesktopLayer::ex_style(WindowHandle w) {
  if (GtkWindow* window = own_window(w)) return derived_ex(window, w);
  return foreign_style(w, true);
}

// Another program's window, or this one's read from another thread: what
// the X properties tell.
OsResult<std::uint64_t> X11DesktopLayer::foreign_style(WindowHandle w, bool extended) {
  XConnection* c = x();
  if (!c) return no_display();
  // The root, and a pseudo handle that is no X id, succeed with no style bits set; any other
  // handle that does not fit an X id is an error.
  if (!fits_x_id(w) || is_root(w))
    return is_pseudo(w) || is_root(w) ? OsResult<std::uint64_t>(std::uint64_t{0})
                                      : OsResult<std::uint64_t>(invalid_window());
  const auto xw = static_cast<xcb_window_t>(w);
  // Both asked before either answer is awaited: one round trip.
  const auto attributes_cookie = asked<xcb_get_window_attributes_cookie_t>(
      *c, Ask::attributes, xw, [&] { return xcb_get_window_attributes(c->c, xw); });
  const auto state_cookie = ask_net_wm_state(*c, xw);
  // Only the extended style uses this, so the plain style is spared the extra reads.
  const bool is_layered_window = extended && layered(*c, xw);
  Freed<xcb_get_window_attributes_reply_t> a{xcb_get_window_attributes_reply(c->c, attributes_cookie, nullptr)};
  const auto atoms = atoms_of(c->ewmh, state_cookie, true);
  // Tested only after the state answer has been collected too, so a window that is gone leaves no
  // unread reply behind.
  if (!a) return invalid_window();
  if (extended) {
    std::uint64_t ex = 0;
    if (has(atoms, c->ewmh._NET_WM_STATE_ABOVE)) ex |= kExStyleTopmost;
    if (has(atoms, c->ewmh._NET_WM_STATE_SKIP_TASKBAR)) ex |= kExStyleToolWindow;
    if (is_layered_window) ex |= kExStyleLayered;
    return ex;
  }
  // X has no such styles to read: sibling clipping is set for each window, and the layer it lies
  // in decides between child and popup.
  std::uint64_t s = kStyleClipSiblings | (in_below_layer(w) ? kStyleChild : kStylePopup);
  // Viewable is stricter than mapped: a mapped window with an unmapped ancestor does not count as
  // visible.
  if (a->map_state == XCB_MAP_STATE_VIEWABLE) s |= kStyleVisible;
  if (has(atoms, c->ewmh._NET_WM_STATE_HIDDEN)) s |= kStyleMinimize;
  // EWMH keeps the two directions apart; a window stretched only vertically is not maximized.
  if (has(atoms, c->ewmh._NET_WM_STATE_MAXIMIZED_VERT) && has(atoms, c->ewmh._NET_WM_STATE_MAXIMIZED_HORZ))
    s |= kStyleMaximize;
  return s;
}

// Serves both the frame and the client rectangle. Pseudo handles are sorted out before the id
// test, because they stand for the whole root here and would otherwise be refused when they do not
// fit an X id.
OsResult<ScreenRect> X11DesktopLayer::screen_rect_of(WindowHandle w, bool with_frame) {
  XConnection* c = x();
  if (!c) return no_display();
  if (is_pseudo(w) || w == c->root) return root_rect(*c);
  if (!fits_x_id(w)) return invalid_window();
  const auto xw = static_cast<xcb_window_t>(w);
  return with_frame ? frame_on_screen(*c, xw) : client_on_screen(*c, xw);
}

OsResult<ScreenRect> X11DesktopLayer::window_rect(WindowHandle w) { return frame_bounds(w); }

OsResult<ScreenRect> X11DesktopLayer::client_rect(WindowHandle w) {
  auto r = screen_rect_of(w, false);
  if (!r) return r;
  // Only the size survives: a client area from 100,50 to 900,650 becomes 0,0 to 800,600.
  return ScreenRect{0, 0, static_cast<std::int32_t>(r.value().width()), static_cast<std::int32_t>(r.value().height())};
}

// An origin of 0,0 is a valid answer, so success is told by the empty error that comes with the
// point, not by the point itself.
AmbiguousResult<Point> X11DesktopLayer::client_origin(WindowHandle w) {
  auto r = screen_rect_of(w, false);
  if (!r) return {{}, r.error()};
  return {Point{r.value().left, r.value().top}, {}};
}

OsResult<Point> X11DesktopLayer::screen_to_client(WindowHandle w, Point screen) {
  auto origin = client_origin(w);
  if (origin.failed() || origin.last_error.code != 0) return origin.last_error;
  // Subtracted in 64 bits, as the difference of two distant 32-bit coordinates can overflow.
  // Screen x 150 over an origin at x 100 gives 50.
  return Point{static_cast<std::int32_t>(std::int64_t{screen.x} - origin.value.x),
               static_cast<std::int32_t>(std::int64_t{screen.y} - origin.value.y)};
}

OsResult<WindowPlacement> X11DesktopLayer::placement(WindowHandle w) {
  auto rect = window_rect(w);
  if (!rect) return rect.error();
  WindowPlacement p;
  // Minimized is asked first and wins: a maximized window that was then minimized reports
  // minimized.
  p.show_cmd = is_iconic(w) ? kShowMinimized : is_zoomed(w) ? kShowMaximized : kShowNormal;
  p.min_position = {-1, -1};
  p.max_position = {-1, -1};
  p.normal_position = rect.value();
  return p;
}

// Pseudo handles count as visible without a question to the server; no connection, an unfit id or
// a failed read all give false.
bool X11DesktopLayer::is_visible(WindowHandle w) {
  if (is_pseudo(w)) return true;
  XConnection* c = x();
  if (!c || !fits_x_id(w)) return false;
  auto a = attributes(*c, static_cast<xcb_window_t>(w));
  return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool X11DesktopLayer::is_iconic(WindowHandle w) {
  XConnection* c = x();
  if (!c || !fits_x_id(w) || is_root(w)) return false;
  const auto xw = static_cast<xcb_window_t>(w);
  const auto net_cookie = ask_net_wm_state(*c, xw);
  const auto icccm_cookie = ask_icccm_state(*c, xw);
  // Both requests are out by now, so the two answers share a wait. The EWMH and the ICCCM state
  // are then judged together.
  const NetWmState net = net_wm_state(*c, net_cookie);
  return iconic(net, icccm_state(*c, icccm_cookie));
}

bool X11DesktopLayer::is_zoomed(WindowHandle w) {
  XConnection* c = x();
  if (!c || !fits_x_id(w) || is_root(w)) return false;
  return zoomed(net_wm_state(*c, static_cast<xcb_window_t>(w)));
}

// A window counts as cloaked when it sits on another workspace than the current one.
OsResult<bool> X11DesktopLayer::is_cloaked(WindowHandle w) {
  if (is_pseudo(w)) return false;
  XConnection* c = x();
  if (!c) return no_display();
  if (!fits_x_id(w)) return invalid_window();
  const auto xw = static_cast<xcb_window_t>(w);
  const auto window_cookie =
      asked<xcb_get_property_cookie_t>(*c, Ask::wm_desktop, xw, [&] { return xcb_ewmh_get_wm_desktop(&c->ewmh, xw); });
  const auto current_cookie = ask_current_desktop(*c);
  std::uint32_t value = 0;
  xcb_generic_error_t* error = nullptr;
  // Stays empty when the window merely lacks the property; that is no error, and
  // on_other_workspace gets to judge the gap.
  std::optional<std::uint32_t> window_desktop;
  if (xcb_ewmh_get_wm_desktop_reply(&c->ewmh, window_cookie, &value, &error)) window_desktop = value;
  if (error) {
    // The second request is already sent; leaving without this would strand its reply in the
    // connection.
    xcb_discard_reply(c->c, current_cookie.sequence);
    return reply_error(error);
  }
  std::optional<std::uint32_t> current;
  // The same variable receives both answers, which is why the first was copied out before this
  // read.
  if (xcb_ewmh_get_current_desktop_reply(&c->ewmh, current_cookie, &value, nullptr)) current = value;
  return on_other_workspace(window_desktop, current);
}

OsResult<ScreenRect> X11DesktopLayer::frame_bounds(WindowHandle w) { return screen_rect_of(w, true); }

OsResult<std::uint32_t> X11DesktopLayer::window_process(WindowHandle w) {
  XConnection* c = x();
  if (!c) return no_display();
  if (!fits_x_id(w) || w == c->root) return invalid_window();
  std::uint32_t pid = 0;
  xcb_generic_error_t* error = nullptr;
  const auto xw = static_cast<xcb_window_t>(w);
  const auto cookie =
      asked<xcb_get_property_cookie_t>(*c, Ask::pid, xw, [&] { return xcb_ewmh_get_wm_pid(&c->ewmh, xw); });
  // A false return has two meanings: with an error set the request itself failed, as for a
  // destroyed window; without one the window is there but carries no usable process id.
  if (xcb_ewmh_get_wm_pid_reply(&c->ewmh, cookie, &pid, &error)) return pid;
  if (error) return reply_error(error);
  // The property is the client's own word; without it no process is known.
  return OsError{kErrorNotFound, "Element not found."};
}

OsResult<LayeredAttributes> X11DesktopLayer::layered_attributes(WindowHandle w) {
  XConnection* c = x();
  if (!c) return no_display();
  if (!fits_x_id(w) || w == c->root) return invalid_parameter();
  auto blending = blending_of(*c, static_cast<xcb_window_t>(w));
  // No window at all and a window without layered attributes are different errors: the first is an
  // invalid window, the second an invalid parameter.
  if (!blending) return invalid_window();
  auto attributes = layered_attributes_of(*blending);
  if (!attributes) return invalid_parameter();
  return *attributes;
}

// The answers wait on the calling thread's connection, so the reads meant to use them must run on
// this same thread.
void X11DesktopLayer::read_ahead(const std::vector<WindowHandle>& windows) {
  XConnection* c = x();
  if (!c) return;
  std::vector<xcb_window_t> own;
  // Handles without an X window of their own are left out. If none remains, the call below only
  // drops the earlier batch.
  for (WindowHandle w : windows)
    if (fits_x_id(w) && w != c->root) own.push_back(static_cast<xcb_window_t>(w));
  // The namespace is spelled out because the bare name would find this method instead of the free
  // function.
  linux_x11::read_ahead(*c, own);
}

OsResult<MonitorAreas> X11DesktopLayer::monitor_nearest(const ScreenRect& rect) {
  XConnection* c = x();
  if (!c) return no_display();
  // All asked before any answer is awaited: one round trip.
  const auto monitors_cookie = ask_randr_monitors(*c);
  const WorkareaCookies workarea_cookies = ask_net_workarea(*c);
  const auto monitors = randr_monitors(*c, monitors_cookie);
  const auto workarea = net_workarea(*c, workarea_cookies);
  const auto index = nearest_monitor(monitors, rect);
  // With no monitor to choose, the call fails just as it does without a connection.
  if (!index) return no_display();
  const ScreenRect full = monitors[*index];
  // The window manager's area belongs to the desktop, not to one monitor, so it is combined with
  // the chosen monitor's rectangle; it may also be absent.
  return MonitorAreas{full, work_area_of(full, workarea)};
}

// _NET_WM_PID holds this number for the program's own windows.
std::uint32_t X11DesktopLayer::current_process() { return static_cast<std::uint32_t>(::getpid()); }

}  // namespace platform::linux_x11
