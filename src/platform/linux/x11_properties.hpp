#pragma once
// What the X server and the window manager say of a window, read over the
// calling thread's connection: rectangles and frames, EWMH and ICCCM
// states, the stacking order, blending, monitors, the work area and class.
// Requests asked together are answered in one round trip.
#include <xcb/randr.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/x11_connection.hpp"
#include "platform/linux/x11_window_rules.hpp"

namespace platform::linux_x11 {

OsResult<ScreenRect> root_rect(XConnection& x);

// The client area on the screen: its size and where its origin lies.
OsResult<ScreenRect> client_on_screen(XConnection& x, xcb_window_t w);

struct Extents {
  std::int32_t left = 0, right = 0, top = 0, bottom = 0;
};

// What the window manager's frame adds around the client; none without one.
Extents frame_extents(XConnection& x, xcb_get_property_cookie_t cookie);
Extents frame_extents(XConnection& x, xcb_window_t w);
// The client area with its own border and the window manager's frame.
OsResult<ScreenRect> frame_on_screen(XConnection& x, xcb_window_t w);

std::optional<xcb_get_window_attributes_reply_t> attributes(XConnection& x, xcb_window_t w);

// The atoms of an atom-list property (_NET_WM_STATE when `wm_state`, else
// _NET_WM_WINDOW_TYPE); empty when it is missing.
std::vector<xcb_atom_t> atoms_of(xcb_ewmh_connection_t& ewmh, xcb_get_property_cookie_t cookie, bool wm_state);
bool has(const std::vector<xcb_atom_t>& atoms, xcb_atom_t atom);

NetWmState net_wm_state(XConnection& x, xcb_get_property_cookie_t cookie);
NetWmState net_wm_state(XConnection& x, xcb_window_t w);
// The request of a window's _NET_WM_STATE (taken from what was asked ahead).
xcb_get_property_cookie_t ask_net_wm_state(XConnection& x, xcb_window_t w);
// The request of the current workspace (taken from what was asked ahead).
xcb_get_property_cookie_t ask_current_desktop(XConnection& x);

// ICCCM's WM_STATE: the window manager's word on a client it manages.
std::optional<xcb_get_property_cookie_t> ask_icccm_state(XConnection& x, xcb_window_t w);
std::optional<std::uint32_t> icccm_state(XConnection& x, std::optional<xcb_get_property_cookie_t> cookie);
std::optional<std::uint32_t> icccm_state(XConnection& x, xcb_window_t w);

// The top-level windows, the top first.
std::vector<WindowHandle> x_top_level_windows(XConnection& x);

// The stacking order from the bottom up: the window manager's client list,
// else the root's children.
std::vector<xcb_window_t> stacking_bottom_up(XConnection& x, bool managed);

// The entry after `w` in `order`; the first one for the root, which lies
// under everything; 0 at the top. Nothing when `w` is not in the order.
std::optional<xcb_window_t> next_above(const std::vector<xcb_window_t>& order, xcb_window_t w, xcb_window_t root);

// What makes the window blend with what lies under it. Nothing when it is
// no window.
std::optional<Blending> blending_of(XConnection& x, xcb_window_t w);
bool layered(XConnection& x, xcb_window_t w);
// Whether the pointer passes through the whole window.
bool input_shape_empty(XConnection& x, xcb_window_t w);

// The monitors in physical pixels, the primary first; the whole X screen
// when RandR has none to tell. Asked first, answered later, so that other
// questions share the round trip.
std::optional<xcb_randr_get_monitors_cookie_t> ask_randr_monitors(XConnection& x);
std::vector<ScreenRect> randr_monitors(XConnection& x, std::optional<xcb_randr_get_monitors_cookie_t> cookie);

// The window manager's work area of the current desktop, if it sets one;
// asked and answered the same way.
struct WorkareaCookies {
  xcb_get_property_cookie_t areas;
  xcb_get_property_cookie_t desktop;
};
WorkareaCookies ask_net_workarea(XConnection& x);
std::optional<ScreenRect> net_workarea(XConnection& x, WorkareaCookies cookies);

OsResult<std::string> x_class_name(XConnection& x, xcb_window_t w);

// Whether the window asks for one fixed size (minimum equal to maximum).
bool fixed_size(XConnection& x, xcb_window_t w);

}  // namespace platform::linux_x11
