/*
 * Answers questions about windows, monitors and the desktop by sending xcb requests on one
 * XConnection and decoding the replies. Many requests go through asked, which takes the request's
 * kind, its window and a lambda that sends it. Functions send what they can before waiting for a
 * first reply, so several answers share a round trip. Some reads are split into an ask function
 * that returns a cookie and an overload that takes it, so callers can batch them too. A cookie
 * must be read or discarded once, also on failure paths.
 */
#include "platform/linux/x11_properties.hpp"

#include <xcb/randr.h>
#include <xcb/shape.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <cstdint>

#include "platform/linux/x11_read_ahead.hpp"

namespace platform::linux_x11 {

// Asks the server for the root's size, since the connection's setup data keeps the size from when
// it was opened.
OsResult<ScreenRect> root_rect(XConnection& x) {
  xcb_generic_error_t* error = nullptr;
  Freed<xcb_get_geometry_reply_t> g{xcb_get_geometry_reply(x.c, xcb_get_geometry(x.c, x.root), &error)};
  if (!g) return reply_error(error);
  return ScreenRect{0, 0, g->width, g->height};
}

namespace {

// X counts a window's width and height without its border, so the two are kept apart until
// frame_on_screen adds them.
struct PlacedWindow {
  ScreenRect client;
  std::int32_t border = 0;  // the server draws it around the client area
};

// The size comes from the geometry, but the position comes from translating the window's own 0,0
// to the root. The geometry's x and y are relative to the parent, which under many window managers
// is a frame and not the root.
OsResult<PlacedWindow> placed_on_screen(XConnection& x, xcb_window_t w) {
  const auto gc = asked<xcb_get_geometry_cookie_t>(x, Ask::geometry, w, [&] { return xcb_get_geometry(x.c, w); });
  const auto tc = asked<xcb_translate_coordinates_cookie_t>(
      x, Ask::translate, w, [&] { return xcb_translate_coordinates(x.c, w, x.root, 0, 0); });
  xcb_generic_error_t* error = nullptr;
  Freed<xcb_get_geometry_reply_t> g{xcb_get_geometry_reply(x.c, gc, &error)};
  if (!g) {
    // The second request is already sent; without this its reply would stay queued in the
    // connection.
    xcb_discard_reply(x.c, tc.sequence);
    return reply_error(error);
  }
  Freed<xcb_translate_coordinates_reply_t> t{xcb_translate_coordinates_reply(x.c, tc, &error)};
  if (!t) return reply_error(error);
  // The reply's fields are 16 bits wide, so the sums fit: 800 by 600 at 100,50 gives
  // 100,50,900,650.
  return PlacedWindow{ScreenRect{t->dst_x, t->dst_y, t->dst_x + g->width, t->dst_y + g->height}, g->border_width};
}

}  // namespace

OsResult<ScreenRect> client_on_screen(XConnection& x, xcb_window_t w) {
  auto placed = placed_on_screen(x, w);
  if (!placed) return placed.error();
  return placed.value().client;
}

// A window without the property gets zero extents, so its frame is its client area plus its
// border.
Extents frame_extents(XConnection& x, xcb_get_property_cookie_t cookie) {
  xcb_ewmh_get_extents_reply_t e{};
  if (!xcb_ewmh_get_frame_extents_reply(&x.ewmh, cookie, &e, nullptr)) return {};
  // Another program writes these numbers. Capping them at 65536 keeps the sums in frame_on_screen
  // within 32 bits.
  auto clamp = [](std::uint32_t v) { return static_cast<std::int32_t>(std::min<std::uint32_t>(v, 1u << 16)); };
  return {clamp(e.left), clamp(e.right), clamp(e.top), clamp(e.bottom)};
}

Extents frame_extents(XConnection& x, xcb_window_t w) {
  return frame_extents(x, xcb_ewmh_get_frame_extents(&x.ewmh, w));
}

OsResult<ScreenRect> frame_on_screen(XConnection& x, xcb_window_t w) {
  // Asked first, so both answers come in one round trip.
  const auto extents_cookie = asked<xcb_get_property_cookie_t>(x, Ask::frame_extents, w,
                                                               [&] { return xcb_ewmh_get_frame_extents(&x.ewmh, w); });
  auto placed = placed_on_screen(x, w);
  if (!placed) {
    // placed_on_screen has dealt with its own two cookies; this one is still open here.
    xcb_discard_reply(x.c, extents_cookie.sequence);
    return placed.error();
  }
  // Without a window manager a window's own border is its frame: a
  // full-screen one starts its client area a border's width in.
  const Extents e = frame_extents(x, extents_cookie);
  const ScreenRect c = placed.value().client;
  const std::int32_t b = placed.value().border;
  // A client area of 100,80,900,680 with no border and extents of 5 left, 5 right, 30 top and 5
  // bottom gives 95,50,905,685.
  return ScreenRect{c.left - b - e.left, c.top - b - e.top, c.right + b + e.right, c.bottom + b + e.bottom};
}

// Nothing means the request failed, as it does for a window that is gone. The reply is copied out,
// so the result does not depend on the reply's memory.
std::optional<xcb_get_window_attributes_reply_t> attributes(XConnection& x, xcb_window_t w) {
  const auto cookie = asked<xcb_get_window_attributes_cookie_t>(x, Ask::attributes, w,
                                                                [&] { return xcb_get_window_attributes(x.c, w); });
  Freed<xcb_get_window_attributes_reply_t> a{xcb_get_window_attributes_reply(x.c, cookie, nullptr)};
  if (!a) return std::nullopt;
  return *a.p;
}

// wm_state picks the decoder and must match the request that made the cookie: true for the state
// list, false for the window type. A missing property gives an empty list, in which has finds
// nothing.
std::vector<xcb_atom_t> atoms_of(xcb_ewmh_connection_t& ewmh, xcb_get_property_cookie_t cookie, bool wm_state) {
  xcb_ewmh_get_atoms_reply_t reply{};
  const bool got = wm_state ? xcb_ewmh_get_wm_state_reply(&ewmh, cookie, &reply, nullptr)
                            : xcb_ewmh_get_wm_window_type_reply(&ewmh, cookie, &reply, nullptr);
  if (!got) return {};
  // Copied before the wipe, because reply.atoms points into the reply that the wipe frees.
  std::vector<xcb_atom_t> atoms(reply.atoms, reply.atoms + reply.atoms_len);
  xcb_ewmh_get_atoms_reply_wipe(&reply);
  return atoms;
}

bool has(const std::vector<xcb_atom_t>& atoms, xcb_atom_t atom) {
  return std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

NetWmState net_wm_state(XConnection& x, xcb_get_property_cookie_t cookie) {
  const auto atoms = atoms_of(x.ewmh, cookie, true);
  // Filled by position, so vertical, horizontal and hidden must stay in this order.
  return {has(atoms, x.ewmh._NET_WM_STATE_MAXIMIZED_VERT), has(atoms, x.ewmh._NET_WM_STATE_MAXIMIZED_HORZ),
          has(atoms, x.ewmh._NET_WM_STATE_HIDDEN)};
}

xcb_get_property_cookie_t ask_net_wm_state(XConnection& x, xcb_window_t w) {
  return asked<xcb_get_property_cookie_t>(x, Ask::net_wm_state, w, [&] { return xcb_ewmh_get_wm_state(&x.ewmh, w); });
}

NetWmState net_wm_state(XConnection& x, xcb_window_t w) { return net_wm_state(x, ask_net_wm_state(x, w)); }

// Without the atom no request is sent, and icccm_state passes the empty cookie on as no state.
std::optional<xcb_get_property_cookie_t> ask_icccm_state(XConnection& x, xcb_window_t w) {
  if (x.wm_state == XCB_ATOM_NONE) return std::nullopt;
  // The atom is given twice because this property's type has the same name as the property. Two
  // units are requested: the state and the icon window.
  return asked<xcb_get_property_cookie_t>(x, Ask::icccm_state, w,
                                          [&] { return xcb_get_property(x.c, 0, w, x.wm_state, x.wm_state, 0, 2); });
}

std::optional<std::uint32_t> icccm_state(XConnection& x, std::optional<xcb_get_property_cookie_t> cookie) {
  if (!cookie) return std::nullopt;
  Freed<xcb_get_property_reply_t> p{xcb_get_property_reply(x.c, *cookie, nullptr)};
  // The length is in bytes, so 4 is the one number read below. A missing property has format 0 and
  // stops here.
  if (!p || p->format != 32 || xcb_get_property_value_length(p.p) < 4) return std::nullopt;
  return *static_cast<const std::uint32_t*>(xcb_get_property_value(p.p));
}

std::optional<std::uint32_t> icccm_state(XConnection& x, xcb_window_t w) {
  return icccm_state(x, ask_icccm_state(x, w));
}

// Lists windows from the top down, from the window manager's client list if there is one, else
// from the root's direct children. A list that is present but empty is returned as it is, without
// the fallback.
std::vector<WindowHandle> x_top_level_windows(XConnection& x) {
  std::vector<WindowHandle> out;
  xcb_ewmh_get_windows_reply_t list{};
  if (xcb_ewmh_get_client_list_stacking_reply(&x.ewmh, xcb_ewmh_get_client_list_stacking(&x.ewmh, x.screen), &list,
                                              nullptr)) {
    // Bottom first in the property: the top first here.
    for (std::uint32_t i = list.windows_len; i-- > 0;) out.push_back(list.windows[i]);
    xcb_ewmh_get_windows_reply_wipe(&list);
    return out;
  }
  Freed<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(x.c, xcb_query_tree(x.c, x.root), nullptr)};
  if (!tree) return out;
  const xcb_window_t* children = xcb_query_tree_children(tree.p);
  // The server also lists children bottom first, so this walks backwards as above. Testing before
  // the decrement lets a count of 0 skip the loop.
  for (int i = xcb_query_tree_children_length(tree.p); i-- > 0;) out.push_back(children[i]);
  return out;
}

// Here the caller chooses the source and there is no fallback: with managed set and no client list
// the result is empty, which next_above answers with nothing.
std::vector<xcb_window_t> stacking_bottom_up(XConnection& x, bool managed) {
  std::vector<xcb_window_t> out;
  if (managed) {
    xcb_ewmh_get_windows_reply_t list{};
    const auto cookie = asked<xcb_get_property_cookie_t>(
        x, Ask::stacking, x.root, [&] { return xcb_ewmh_get_client_list_stacking(&x.ewmh, x.screen); });
    if (xcb_ewmh_get_client_list_stacking_reply(&x.ewmh, cookie, &list, nullptr)) {
      out.assign(list.windows, list.windows + list.windows_len);
      xcb_ewmh_get_windows_reply_wipe(&list);
    }
    return out;
  }
  Freed<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(x.c, xcb_query_tree(x.c, x.root), nullptr)};
  if (!tree) return out;
  const xcb_window_t* children = xcb_query_tree_children(tree.p);
  out.assign(children, children + xcb_query_tree_children_length(tree.p));
  return out;
}

// Tells three cases apart. For the order 5, 7, 9: window 7 gives 9, the topmost 9 gives 0, and a
// window not in the list gives nothing. The root lies beneath them all, so it gives 5.
std::optional<xcb_window_t> next_above(const std::vector<xcb_window_t>& order, xcb_window_t w, xcb_window_t root) {
  if (order.empty()) return std::nullopt;
  if (w == root) return order.front();
  auto it = std::find(order.begin(), order.end(), w);
  if (it == order.end()) return std::nullopt;
  ++it;
  return it == order.end() ? 0 : *it;
}

// Gathers what makes a window see-through or not rectangular: its depth, its opacity property and
// its bounding shape. The opacity and shape requests depend on the connection having the atom and
// the extension, and the same tests guard the reads below.
std::optional<Blending> blending_of(XConnection& x, xcb_window_t w) {
  const auto geometry_cookie =
      asked<xcb_get_geometry_cookie_t>(x, Ask::geometry, w, [&] { return xcb_get_geometry(x.c, w); });
  const bool opacity_known = x.opacity != XCB_ATOM_NONE;
  xcb_get_property_cookie_t opacity_cookie{};
  if (opacity_known)
    opacity_cookie = asked<xcb_get_property_cookie_t>(
        x, Ask::opacity, w, [&] { return xcb_get_property(x.c, 0, w, x.opacity, XCB_ATOM_CARDINAL, 0, 1); });
  xcb_shape_query_extents_cookie_t shape_cookie{};
  if (x.shape)
    shape_cookie = asked<xcb_shape_query_extents_cookie_t>(x, Ask::shape_extents, w,
                                                           [&] { return xcb_shape_query_extents(x.c, w); });
  // A failure here is acted on at the end, after the other cookies have been read.
  Freed<xcb_get_geometry_reply_t> g{xcb_get_geometry_reply(x.c, geometry_cookie, nullptr)};
  Blending b;
  if (g) b.argb_visual = g->depth == 32;
  if (opacity_known) {
    Freed<xcb_get_property_reply_t> p{xcb_get_property_reply(x.c, opacity_cookie, nullptr)};
    // Otherwise b.opacity keeps its initial value.
    if (p && p->format == 32 && p->type == XCB_ATOM_CARDINAL && xcb_get_property_value_length(p.p) >= 4)
      b.opacity = *static_cast<const std::uint32_t*>(xcb_get_property_value(p.p));
  }
  if (x.shape) {
    Freed<xcb_shape_query_extents_reply_t> e{xcb_shape_query_extents_reply(x.c, shape_cookie, nullptr)};
    if (e && e->bounding_shaped) {
      // This costs a further round trip, so it is made just for windows that the extents reply
      // calls shaped.
      Freed<xcb_shape_get_rectangles_reply_t> r{
          xcb_shape_get_rectangles_reply(x.c, xcb_shape_get_rectangles(x.c, w, XCB_SHAPE_SK_BOUNDING), nullptr)};
      // A shape of one rectangle does not count as shaped. No rectangles, several, or a failed
      // reply do.
      b.shaped = !r || r->rectangles_len != 1;
    }
  }
  if (!g) return std::nullopt;
  return b;
}

std::optional<xcb_randr_get_monitors_cookie_t> ask_randr_monitors(XConnection& x) {
  if (!x.randr) return std::nullopt;
  // The last argument asks for active monitors alone.
  return asked<xcb_randr_get_monitors_cookie_t>(x, Ask::monitors, x.root,
                                                [&] { return xcb_randr_get_monitors(x.c, x.root, 1); });
}

// The primary monitor goes to the front and the others keep the server's order: A, B, C with B
// primary becomes B, A, C.
std::vector<ScreenRect> randr_monitors(XConnection& x, std::optional<xcb_randr_get_monitors_cookie_t> cookie) {
  std::vector<ScreenRect> out;
  if (cookie) {
    Freed<xcb_randr_get_monitors_reply_t> reply{xcb_randr_get_monitors_reply(x.c, *cookie, nullptr)};
    if (reply) {
      for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.p); it.rem > 0; xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t& m = *it.data;
        const ScreenRect r{m.x, m.y, m.x + m.width, m.y + m.height};
        if (m.primary)
          out.insert(out.begin(), r);
        else
          out.push_back(r);
      }
    }
  }
  // Covers a missing extension, a failed reply and a reply without monitors: the whole root then
  // stands as one monitor. The list stays empty if that read fails too.
  if (out.empty())
    if (auto screen = root_rect(x)) out.push_back(screen.value());
  return out;
}

// Sends both requests before either is read. net_workarea needs the pair, since the property lists
// an area per desktop.
WorkareaCookies ask_net_workarea(XConnection& x) {
  return {asked<xcb_get_property_cookie_t>(x, Ask::workarea, x.root,
                                           [&] { return xcb_ewmh_get_workarea(&x.ewmh, x.screen); }),
          ask_current_desktop(x)};
}

xcb_get_property_cookie_t ask_current_desktop(XConnection& x) {
  return asked<xcb_get_property_cookie_t>(x, Ask::current_desktop, x.root,
                                          [&] { return xcb_ewmh_get_current_desktop(&x.ewmh, x.screen); });
}

std::optional<ScreenRect> net_workarea(XConnection& x, WorkareaCookies cookies) {
  xcb_ewmh_get_workarea_reply_t areas{};
  const bool got = xcb_ewmh_get_workarea_reply(&x.ewmh, cookies.areas, &areas, nullptr) != 0;
  std::uint32_t desktop = 0;
  // Read even when the areas failed, so that its cookie is used up. An unknown desktop counts as
  // the first.
  if (!xcb_ewmh_get_current_desktop_reply(&x.ewmh, cookies.desktop, &desktop, nullptr)) desktop = 0;
  if (!got) return std::nullopt;
  std::optional<ScreenRect> area;
  // A desktop number past the end of the list gives no area.
  if (desktop < areas.workarea_len) {
    const xcb_ewmh_geometry_t& g = areas.workarea[desktop];
    auto edge = [](std::int64_t v) {
      return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    // The library hands the fields over as unsigned, so the cast restores negative positions:
    // 4294965376 becomes -1920, and with a width of 1920 the right edge is 0.
    const std::int64_t left = static_cast<std::int32_t>(g.x);
    const std::int64_t top = static_cast<std::int32_t>(g.y);
    area = ScreenRect{edge(left), edge(top), edge(left + g.width), edge(top + g.height)};
  }
  xcb_ewmh_get_workarea_reply_wipe(&areas);
  return area;
}

// Passes the window's class and whether its type is desktop or dock to reported_class. A missing
// class or type is no error and goes in as an empty string or false.
OsResult<std::string> x_class_name(XConnection& x, xcb_window_t w) {
  const auto type_cookie =
      asked<xcb_get_property_cookie_t>(x, Ask::window_type, w, [&] { return xcb_ewmh_get_wm_window_type(&x.ewmh, w); });
  const auto class_cookie =
      asked<xcb_get_property_cookie_t>(x, Ask::wm_class, w, [&] { return xcb_icccm_get_wm_class(x.c, w); });
  const auto attr_cookie = asked<xcb_get_window_attributes_cookie_t>(x, Ask::attributes, w,
                                                                     [&] { return xcb_get_window_attributes(x.c, w); });
  const auto types = atoms_of(x.ewmh, type_cookie, false);
  xcb_icccm_get_wm_class_reply_t wm_class{};
  std::string cls;
  if (xcb_icccm_get_wm_class_reply(x.c, class_cookie, &wm_class, nullptr)) {
    // Copied before the wipe frees it; the class part may be null.
    if (wm_class.class_name) cls = wm_class.class_name;
    xcb_icccm_get_wm_class_reply_wipe(&wm_class);
  }
  xcb_generic_error_t* error = nullptr;
  Freed<xcb_get_window_attributes_reply_t> a{xcb_get_window_attributes_reply(x.c, attr_cookie, &error)};
  // The attributes themselves are not used: this reply shows whether the window exists, which
  // missing properties alone could not tell.
  if (!a) return reply_error(error);
  return reported_class(cls, has(types, x.ewmh._NET_WM_WINDOW_TYPE_DESKTOP),
                        has(types, x.ewmh._NET_WM_WINDOW_TYPE_DOCK));
}

// A window whose geometry cannot be read counts as not layered.
bool layered(XConnection& x, xcb_window_t w) {
  auto blending = blending_of(x, w);
  return blending && is_layered(*blending);
}

// An empty input shape lets the pointer through to what lies beneath. A window with no input shape
// set reports its full rectangle, so it answers false, as do a failed reply and a server without
// the extension.
bool input_shape_empty(XConnection& x, xcb_window_t w) {
  if (!x.shape) return false;
  Freed<xcb_shape_get_rectangles_reply_t> r{
      xcb_shape_get_rectangles_reply(x.c, xcb_shape_get_rectangles(x.c, w, XCB_SHAPE_SK_INPUT), nullptr)};
  return r && r->rectangles_len == 0;
}

// True when the smallest and largest allowed sizes agree, such as 400 by 300 for both.
// set_window_pos uses this to move both limits along with a resize.
bool fixed_size(XConnection& x, xcb_window_t w) {
  xcb_size_hints_t hints{};
  if (!xcb_icccm_get_wm_normal_hints_reply(x.c, xcb_icccm_get_wm_normal_hints(x.c, w), &hints, nullptr)) return false;
  const std::uint32_t both = XCB_ICCCM_SIZE_HINT_P_MIN_SIZE | XCB_ICCCM_SIZE_HINT_P_MAX_SIZE;
  // Both flags are required because unset limits are zero and would compare equal, making a window
  // without limits look fixed.
  return (hints.flags & both) == both && hints.min_width == hints.max_width && hints.min_height == hints.max_height;
}

}  // namespace platform::linux_x11
