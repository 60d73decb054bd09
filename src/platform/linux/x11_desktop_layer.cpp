#include "platform/linux/x11_desktop_layer.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>

#include "platform/linux/x11_window_rules.hpp"

// The X headers last: they define macros named like common words.
// clang-format off
#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>
#include <xcb/randr.h>
#include <xcb/shape.h>
// clang-format on
#undef Status

namespace platform::linux_x11 {
namespace {

// ---- pseudo windows ----
// X resource ids have 29 bits: these can never be a real window.
constexpr WindowHandle kPseudo = WindowHandle{1} << 40;
constexpr WindowHandle kDesktopWindow = kPseudo | 1;  // the parent of every top-level window
constexpr WindowHandle kIconView = kPseudo | 2;       // Progman's icon view
constexpr WindowHandle kWorkerW = kPseudo | 3;        // the layer behind the icons

bool is_pseudo(WindowHandle w) { return w == kDesktopWindow || w == kIconView || w == kWorkerW; }
bool fits_x_id(WindowHandle w) { return w != 0 && w <= 0x1FFFFFFF; }

// Window styles the mapping reads or writes beyond the shared constants.
constexpr std::uint64_t kStyleMinimize = 0x20000000;
constexpr std::uint64_t kStyleMaximize = 0x01000000;
constexpr std::uint64_t kStyleClipSiblings = 0x04000000;
constexpr std::uint64_t kStyleFramed = 0x00CF0000;  // caption, system menu, sizing frame, boxes
// Bits that follow the window's real state; writes to them are ignored
// (showing, parenting and framing have calls of their own).
constexpr std::uint64_t kStyleFromState =
    kStyleVisible | kStyleChild | kStylePopup | kStyleFramed | kStyleMinimize | kStyleMaximize | kStyleDisabled;
// Extended-style bits with an X meaning: the pointer passes through, never
// focused, kept out of the taskbar; and kept above (set through
// set_window_pos, as Windows does).
constexpr std::uint64_t kExEffects = kExStyleTransparent | kExStyleNoActivate | kExStyleToolWindow;
constexpr std::uint64_t kExFromState = kExEffects | kExStyleTopmost | kExStyleLayered;

// How long a change of this program's windows waits for the window manager
// to carry it out, and how often it looks.
constexpr auto kSettleTime = std::chrono::milliseconds(500);
constexpr auto kSettlePoll = std::chrono::milliseconds(5);

constexpr int kShowMinimized = 2;
constexpr int kShowMaximized = 3;
constexpr int kShowNormal = 1;

// ---- errors, in the shape the wallpaper code reports them ----
OsError invalid_window() { return {1400, "Invalid window handle."}; }
OsError access_denied() { return {5, "Access is denied."}; }
OsError not_supported() { return {50, "The request is not supported."}; }
OsError invalid_parameter() { return {87, "The parameter is incorrect."}; }
OsError no_display() { return {111, "The X display cannot be reached."}; }
constexpr int kErrorNotFound = 1168;

// How deep ancestor_root climbs the window tree.
constexpr int kMaxTreeDepth = 64;

// The X server's own words for its core errors, as Xlib's XGetErrorText
// gives them.
OsError x_error(int code) {
  static constexpr std::array<std::string_view, 18> kTexts = {
      "",
      "BadRequest (invalid request code or no such operation)",
      "BadValue (integer parameter out of range for operation)",
      "BadWindow (invalid Window parameter)",
      "BadPixmap (invalid Pixmap parameter)",
      "BadAtom (invalid Atom parameter)",
      "BadCursor (invalid Cursor parameter)",
      "BadFont (invalid Font parameter)",
      "BadMatch (invalid parameter attributes)",
      "BadDrawable (invalid Pixmap or Window parameter)",
      "BadAccess (attempt to access private resource denied)",
      "BadAlloc (insufficient resources for operation)",
      "BadColor (invalid Colormap parameter)",
      "BadGC (invalid GC parameter)",
      "BadIDChoice (invalid resource ID chosen for this connection)",
      "BadName (named color or font does not exist)",
      "BadLength (poly request too large or internal Xlib length error)",
      "BadImplementation (server does not implement operation)",
  };
  if (code > 0 && static_cast<std::size_t>(code) < kTexts.size()) return {code, std::string(kTexts[code])};
  return {code, "X error " + std::to_string(code)};
}

template <class T>
struct Freed {
  T* p = nullptr;
  ~Freed() { std::free(p); }
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

// ---- the calling thread's own connection ----
struct XConnection {
  xcb_connection_t* c = nullptr;
  xcb_ewmh_connection_t ewmh{};
  bool ewmh_ready = false;
  int screen = 0;
  xcb_window_t root = 0;
  xcb_atom_t wm_state = XCB_ATOM_NONE;
  xcb_atom_t opacity = XCB_ATOM_NONE;  // _NET_WM_WINDOW_OPACITY
  bool shape = false;
  bool randr = false;

  XConnection() = default;
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;
  ~XConnection() { close(); }

  void close() {
    if (ewmh_ready) xcb_ewmh_connection_wipe(&ewmh);
    ewmh_ready = false;
    if (c) xcb_disconnect(c);
    c = nullptr;
  }

  bool open() {
    c = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(c)) {
      close();
      return false;
    }
    xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(c, &ewmh);
    const char kWmState[] = "WM_STATE";
    const char kOpacity[] = "_NET_WM_WINDOW_OPACITY";
    const xcb_intern_atom_cookie_t wm_state_cookie = xcb_intern_atom(c, 0, sizeof kWmState - 1, kWmState);
    const xcb_intern_atom_cookie_t opacity_cookie = xcb_intern_atom(c, 0, sizeof kOpacity - 1, kOpacity);
    ewmh_ready = xcb_ewmh_init_atoms_replies(&ewmh, cookies, nullptr) != 0;
    Freed<xcb_intern_atom_reply_t> atom{xcb_intern_atom_reply(c, wm_state_cookie, nullptr)};
    if (atom) wm_state = atom->atom;
    Freed<xcb_intern_atom_reply_t> opacity_atom{xcb_intern_atom_reply(c, opacity_cookie, nullptr)};
    if (opacity_atom) opacity = opacity_atom->atom;
    if (!ewmh_ready || screen < 0 || screen >= ewmh.nb_screens) {
      close();
      return false;
    }
    root = ewmh.screens[screen]->root;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_shape_id);
    shape = ext && ext->present;
    // RandR's monitor list came with 1.5.
    if (const xcb_query_extension_reply_t* r = xcb_get_extension_data(c, &xcb_randr_id); r && r->present) {
      Freed<xcb_randr_query_version_reply_t> v{
          xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr)};
      randr = v && (v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 5));
    }
    return true;
  }
};

// Opened on a thread's first read and closed when the thread ends; a
// broken connection is opened again on the next read.
XConnection* x() {
  thread_local XConnection conn;
  if (conn.c && xcb_connection_has_error(conn.c)) conn.close();
  if (!conn.c && !conn.open()) return nullptr;
  return &conn;
}

// An error reply as the answer; a missing reply without an error means the
// connection broke.
OsError reply_error(xcb_generic_error_t* error) {
  if (!error) return no_display();
  const int code = error->error_code;
  std::free(error);
  return x_error(code);
}

struct Geometry {
  ScreenRect client;  // client area on the screen
  bool viewable = false;
};

OsResult<ScreenRect> root_rect(XConnection& x) {
  xcb_generic_error_t* error = nullptr;
  Freed<xcb_get_geometry_reply_t> g{xcb_get_geometry_reply(x.c, xcb_get_geometry(x.c, x.root), &error)};
  if (!g) return reply_error(error);
  return ScreenRect{0, 0, g->width, g->height};
}

// The client area on the screen: its size and where its origin lies.
OsResult<ScreenRect> client_on_screen(XConnection& x, xcb_window_t w) {
  const auto gc = xcb_get_geometry(x.c, w);
  const auto tc = xcb_translate_coordinates(x.c, w, x.root, 0, 0);
  xcb_generic_error_t* error = nullptr;
  Freed<xcb_get_geometry_reply_t> g{xcb_get_geometry_reply(x.c, gc, &error)};
  if (!g) {
    xcb_discard_reply(x.c, tc.sequence);
    return reply_error(error);
  }
  Freed<xcb_translate_coordinates_reply_t> t{xcb_translate_coordinates_reply(x.c, tc, &error)};
  if (!t) return reply_error(error);
  return ScreenRect{t->dst_x, t->dst_y, t->dst_x + g->width, t->dst_y + g->height};
}

struct Extents {
  std::int32_t left = 0, right = 0, top = 0, bottom = 0;
};

// What the window manager's frame adds around the client; none without one.
Extents frame_extents(XConnection& x, xcb_get_property_cookie_t cookie) {
  xcb_ewmh_get_extents_reply_t e{};
  if (!xcb_ewmh_get_frame_extents_reply(&x.ewmh, cookie, &e, nullptr)) return {};
  auto clamp = [](std::uint32_t v) { return static_cast<std::int32_t>(std::min<std::uint32_t>(v, 1u << 16)); };
  return {clamp(e.left), clamp(e.right), clamp(e.top), clamp(e.bottom)};
}

Extents frame_extents(XConnection& x, xcb_window_t w) {
  return frame_extents(x, xcb_ewmh_get_frame_extents(&x.ewmh, w));
}

OsResult<ScreenRect> frame_on_screen(XConnection& x, xcb_window_t w) {
  // Asked first, so both answers come in one round trip.
  const auto extents_cookie = xcb_ewmh_get_frame_extents(&x.ewmh, w);
  auto client = client_on_screen(x, w);
  if (!client) {
    xcb_discard_reply(x.c, extents_cookie.sequence);
    return client;
  }
  const Extents e = frame_extents(x, extents_cookie);
  const ScreenRect c = client.value();
  return ScreenRect{c.left - e.left, c.top - e.top, c.right + e.right, c.bottom + e.bottom};
}

std::optional<xcb_get_window_attributes_reply_t> attributes(XConnection& x, xcb_window_t w) {
  Freed<xcb_get_window_attributes_reply_t> a{
      xcb_get_window_attributes_reply(x.c, xcb_get_window_attributes(x.c, w), nullptr)};
  if (!a) return std::nullopt;
  return *a.p;
}

// The atoms of an atom-list property; empty when it is missing.
std::vector<xcb_atom_t> atoms_of(xcb_ewmh_connection_t& ewmh, xcb_get_property_cookie_t cookie, bool wm_state) {
  xcb_ewmh_get_atoms_reply_t reply{};
  const bool got = wm_state ? xcb_ewmh_get_wm_state_reply(&ewmh, cookie, &reply, nullptr)
                            : xcb_ewmh_get_wm_window_type_reply(&ewmh, cookie, &reply, nullptr);
  if (!got) return {};
  std::vector<xcb_atom_t> atoms(reply.atoms, reply.atoms + reply.atoms_len);
  xcb_ewmh_get_atoms_reply_wipe(&reply);
  return atoms;
}

bool has(const std::vector<xcb_atom_t>& atoms, xcb_atom_t atom) {
  return std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

NetWmState net_wm_state(XConnection& x, xcb_get_property_cookie_t cookie) {
  const auto atoms = atoms_of(x.ewmh, cookie, true);
  return {has(atoms, x.ewmh._NET_WM_STATE_MAXIMIZED_VERT), has(atoms, x.ewmh._NET_WM_STATE_MAXIMIZED_HORZ),
          has(atoms, x.ewmh._NET_WM_STATE_HIDDEN)};
}

NetWmState net_wm_state(XConnection& x, xcb_window_t w) { return net_wm_state(x, xcb_ewmh_get_wm_state(&x.ewmh, w)); }

// ICCCM's WM_STATE: the window manager's word on a client it manages.
std::optional<xcb_get_property_cookie_t> ask_icccm_state(XConnection& x, xcb_window_t w) {
  if (x.wm_state == XCB_ATOM_NONE) return std::nullopt;
  return xcb_get_property(x.c, 0, w, x.wm_state, x.wm_state, 0, 2);
}

std::optional<std::uint32_t> icccm_state(XConnection& x, std::optional<xcb_get_property_cookie_t> cookie) {
  if (!cookie) return std::nullopt;
  Freed<xcb_get_property_reply_t> p{xcb_get_property_reply(x.c, *cookie, nullptr)};
  if (!p || p->format != 32 || xcb_get_property_value_length(p.p) < 4) return std::nullopt;
  return *static_cast<const std::uint32_t*>(xcb_get_property_value(p.p));
}

std::optional<std::uint32_t> icccm_state(XConnection& x, xcb_window_t w) {
  return icccm_state(x, ask_icccm_state(x, w));
}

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
  for (int i = xcb_query_tree_children_length(tree.p); i-- > 0;) out.push_back(children[i]);
  return out;
}

// The stacking order from the bottom up: the window manager's client list,
// else the root's children.
std::vector<xcb_window_t> stacking_bottom_up(XConnection& x, bool managed) {
  std::vector<xcb_window_t> out;
  if (managed) {
    xcb_ewmh_get_windows_reply_t list{};
    if (xcb_ewmh_get_client_list_stacking_reply(&x.ewmh, xcb_ewmh_get_client_list_stacking(&x.ewmh, x.screen), &list,
                                                nullptr)) {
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

// The entry after `w` in `order`; the first one for the root, which lies
// under everything; 0 at the top. Nothing when `w` is not in the order.
std::optional<xcb_window_t> next_above(const std::vector<xcb_window_t>& order, xcb_window_t w, xcb_window_t root) {
  if (order.empty()) return std::nullopt;
  if (w == root) return order.front();
  auto it = std::find(order.begin(), order.end(), w);
  if (it == order.end()) return std::nullopt;
  ++it;
  return it == order.end() ? 0 : *it;
}

// What makes the window blend with what lies under it. Nothing when it is
// no window.
std::optional<Blending> blending_of(XConnection& x, xcb_window_t w) {
  const auto geometry_cookie = xcb_get_geometry(x.c, w);
  const bool opacity_known = x.opacity != XCB_ATOM_NONE;
  xcb_get_property_cookie_t opacity_cookie{};
  if (opacity_known) opacity_cookie = xcb_get_property(x.c, 0, w, x.opacity, XCB_ATOM_CARDINAL, 0, 1);
  xcb_shape_query_extents_cookie_t shape_cookie{};
  if (x.shape) shape_cookie = xcb_shape_query_extents(x.c, w);
  Freed<xcb_get_geometry_reply_t> g{xcb_get_geometry_reply(x.c, geometry_cookie, nullptr)};
  Blending b;
  if (g) b.argb_visual = g->depth == 32;
  if (opacity_known) {
    Freed<xcb_get_property_reply_t> p{xcb_get_property_reply(x.c, opacity_cookie, nullptr)};
    if (p && p->format == 32 && p->type == XCB_ATOM_CARDINAL && xcb_get_property_value_length(p.p) >= 4)
      b.opacity = *static_cast<const std::uint32_t*>(xcb_get_property_value(p.p));
  }
  if (x.shape) {
    Freed<xcb_shape_query_extents_reply_t> e{xcb_shape_query_extents_reply(x.c, shape_cookie, nullptr)};
    if (e && e->bounding_shaped) {
      Freed<xcb_shape_get_rectangles_reply_t> r{
          xcb_shape_get_rectangles_reply(x.c, xcb_shape_get_rectangles(x.c, w, XCB_SHAPE_SK_BOUNDING), nullptr)};
      b.shaped = !r || r->rectangles_len != 1;
    }
  }
  if (!g) return std::nullopt;
  return b;
}

// The monitors in physical pixels, the primary first; the whole X screen
// when RandR has none to tell.
std::vector<ScreenRect> randr_monitors(XConnection& x) {
  std::vector<ScreenRect> out;
  if (x.randr) {
    Freed<xcb_randr_get_monitors_reply_t> reply{
        xcb_randr_get_monitors_reply(x.c, xcb_randr_get_monitors(x.c, x.root, 1), nullptr)};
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
  if (out.empty())
    if (auto screen = root_rect(x)) out.push_back(screen.value());
  return out;
}

// The window manager's work area of the current desktop, if it sets one.
std::optional<ScreenRect> net_workarea(XConnection& x) {
  const auto areas_cookie = xcb_ewmh_get_workarea(&x.ewmh, x.screen);
  const auto desktop_cookie = xcb_ewmh_get_current_desktop(&x.ewmh, x.screen);
  xcb_ewmh_get_workarea_reply_t areas{};
  const bool got = xcb_ewmh_get_workarea_reply(&x.ewmh, areas_cookie, &areas, nullptr) != 0;
  std::uint32_t desktop = 0;
  if (!xcb_ewmh_get_current_desktop_reply(&x.ewmh, desktop_cookie, &desktop, nullptr)) desktop = 0;
  if (!got) return std::nullopt;
  std::optional<ScreenRect> area;
  if (desktop < areas.workarea_len) {
    const xcb_ewmh_geometry_t& g = areas.workarea[desktop];
    auto edge = [](std::int64_t v) {
      return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    const std::int64_t left = static_cast<std::int32_t>(g.x);
    const std::int64_t top = static_cast<std::int32_t>(g.y);
    area = ScreenRect{edge(left), edge(top), edge(left + g.width), edge(top + g.height)};
  }
  xcb_ewmh_get_workarea_reply_wipe(&areas);
  return area;
}

OsResult<std::string> x_class_name(XConnection& x, xcb_window_t w) {
  const auto type_cookie = xcb_ewmh_get_wm_window_type(&x.ewmh, w);
  const auto class_cookie = xcb_icccm_get_wm_class(x.c, w);
  const auto attr_cookie = xcb_get_window_attributes(x.c, w);
  const auto types = atoms_of(x.ewmh, type_cookie, false);
  xcb_icccm_get_wm_class_reply_t wm_class{};
  std::string cls;
  if (xcb_icccm_get_wm_class_reply(x.c, class_cookie, &wm_class, nullptr)) {
    if (wm_class.class_name) cls = wm_class.class_name;
    xcb_icccm_get_wm_class_reply_wipe(&wm_class);
  }
  xcb_generic_error_t* error = nullptr;
  Freed<xcb_get_window_attributes_reply_t> a{xcb_get_window_attributes_reply(x.c, attr_cookie, &error)};
  if (!a) return reply_error(error);
  return reported_class(cls, has(types, x.ewmh._NET_WM_WINDOW_TYPE_DESKTOP),
                        has(types, x.ewmh._NET_WM_WINDOW_TYPE_DOCK));
}

bool layered(XConnection& x, xcb_window_t w) {
  auto blending = blending_of(x, w);
  return blending && is_layered(*blending);
}

bool input_shape_empty(XConnection& x, xcb_window_t w) {
  if (!x.shape) return false;
  Freed<xcb_shape_get_rectangles_reply_t> r{
      xcb_shape_get_rectangles_reply(x.c, xcb_shape_get_rectangles(x.c, w, XCB_SHAPE_SK_INPUT), nullptr)};
  return r && r->rectangles_len == 0;
}

// Whether the window asks for one fixed size (minimum equal to maximum).
bool fixed_size(XConnection& x, xcb_window_t w) {
  xcb_size_hints_t hints{};
  if (!xcb_icccm_get_wm_normal_hints_reply(x.c, xcb_icccm_get_wm_normal_hints(x.c, w), &hints, nullptr)) return false;
  const std::uint32_t both = XCB_ICCCM_SIZE_HINT_P_MIN_SIZE | XCB_ICCCM_SIZE_HINT_P_MAX_SIZE;
  return (hints.flags & both) == both && hints.min_width == hints.max_width && hints.min_height == hints.max_height;
}

bool on_ui_thread() { return g_main_context_is_owner(g_main_context_default()); }

// This program's toplevel with that X id, on the UI thread; null for every
// other window, and on every other thread.
GtkWindow* own_window(WindowHandle w) {
  if (!fits_x_id(w) || !on_ui_thread()) return nullptr;
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
  GdkWindow* gdk = gdk_x11_window_lookup_for_display(display, static_cast<Window>(w));
  if (!gdk) return nullptr;
  gpointer user = nullptr;
  gdk_window_get_user_data(gdk, &user);
  if (!user || !GTK_IS_WINDOW(user) || gtk_widget_get_window(GTK_WIDGET(user)) != gdk) return nullptr;
  return GTK_WINDOW(user);
}

// ---- the hotkey and hooks, on the UI thread ----
struct Grab {
  WindowHandle window = 0;
  int id = 0;
  unsigned keycode = 0;
  std::uint32_t modifiers = 0;  // X modifier mask
  std::vector<std::uint32_t> masks;
};

struct Hooks {
  std::map<WindowHandle, WindowHooks> windows;
  std::vector<Grab> grabs;
  RepeatFilter repeats;
  bool installed = false;
  Atom workarea = 0;
};

// Whatever modifier Num Lock sits on; 0 when the keyboard has none.
std::uint32_t num_lock_mask(Display* display) {
  const KeyCode num_lock = XKeysymToKeycode(display, XK_Num_Lock);
  XModifierKeymap* map = XGetModifierMapping(display);
  if (!map) return 0;
  std::uint32_t mask = 0;
  for (int m = 0; m < 8 && num_lock != 0 && mask == 0; ++m)
    for (int k = 0; k < map->max_keypermod; ++k)
      if (map->modifiermap[m * map->max_keypermod + k] == num_lock) mask = 1u << m;
  XFreeModifiermap(map);
  return mask;
}

void ungrab(GdkDisplay* display, const Grab& grab) {
  Display* xd = GDK_DISPLAY_XDISPLAY(display);
  gdk_x11_display_error_trap_push(display);
  for (std::uint32_t mask : grab.masks) XUngrabKey(xd, static_cast<int>(grab.keycode), mask, DefaultRootWindow(xd));
  gdk_x11_display_error_trap_pop_ignored(display);
}

void display_changed(Hooks& hooks) {
  // Copies: a callback may change the set of hooks.
  std::vector<std::function<void()>> calls;
  for (auto& [window, h] : hooks.windows)
    if (h.on_display_change) calls.push_back(h.on_display_change);
  for (auto& call : calls) call();
}

constexpr std::uint32_t kModifierBits = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

GdkFilterReturn filter_events(GdkXEvent* native, GdkEvent*, gpointer data) {
  auto& hooks = *static_cast<Hooks*>(data);
  const XEvent* e = static_cast<const XEvent*>(native);
  if (e->type == KeyPress || e->type == KeyRelease) {
    const XKeyEvent& key = e->xkey;
    for (const Grab& grab : hooks.grabs) {
      if (key.keycode != grab.keycode) continue;
      if (e->type == KeyRelease) {
        hooks.repeats.release(key.keycode, static_cast<std::uint32_t>(key.time));
        return GDK_FILTER_REMOVE;
      }
      if ((key.state & kModifierBits) != grab.modifiers) continue;
      if (hooks.repeats.press(key.keycode, static_cast<std::uint32_t>(key.time))) {
        auto found = hooks.windows.find(grab.window);
        if (found != hooks.windows.end() && found->second.on_hotkey) {
          auto call = found->second.on_hotkey;
          call();
        }
      }
      return GDK_FILTER_REMOVE;
    }
  } else if (e->type == PropertyNotify && hooks.workarea != 0 && e->xproperty.atom == hooks.workarea &&
             e->xproperty.window == DefaultRootWindow(e->xproperty.display)) {
    display_changed(hooks);
  }
  return GDK_FILTER_CONTINUE;
}

void on_monitors_changed(GdkScreen*, gpointer data) { display_changed(*static_cast<Hooks*>(data)); }

// ---- this program's windows: what Windows keeps as styles ----
struct OwnRecord {
  bool below = false;
  bool disabled = false;
  std::uint64_t kept_style = kStyleClipSiblings;  // bits without an X meaning, as written
  std::uint64_t kept_ex = 0;
  std::uint64_t wanted_ex = 0;  // the effect bits to return to on leaving the below layer
};

class X11DesktopLayer final : public DesktopLayer {
 public:
  ~X11DesktopLayer() override {
    // The filter and the signal are removed where GTK can still be asked;
    // otherwise they stay, as the process is ending.
    // Once installed, the hooks' record stays for the windows' destroy
    // handlers, which may still run.
    if (!hooks_->installed) {
      delete hooks_;
    } else if (on_ui_thread()) {
      gdk_window_remove_filter(nullptr, filter_events, hooks_);
      if (GdkScreen* screen = gdk_screen_get_default())
        g_signal_handlers_disconnect_by_func(screen, reinterpret_cast<gpointer>(on_monitors_changed), hooks_);
    }
  }

  // ---- finding windows ----
  WindowHandle find_window(WindowHandle parent, WindowHandle after, const std::string& class_name) override {
    std::vector<WindowHandle> candidates;
    XConnection* c = x();
    if (!c) return 0;
    if (parent == 0) {
      candidates.push_back(c->root);
      auto tops = x_top_level_windows(*c);
      candidates.insert(candidates.end(), tops.begin(), tops.end());
    } else if (parent == c->root) {
      candidates = {kIconView, kWorkerW};
    } else if (parent == kWorkerW) {
      std::lock_guard lock(below_mutex_);
      candidates.assign(below_.begin(), below_.end());
    } else if (fits_x_id(parent)) {
      Freed<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c->c, xcb_query_tree(c->c, parent), nullptr)};
      if (!tree) return 0;
      const xcb_window_t* children = xcb_query_tree_children(tree.p);
      for (int i = xcb_query_tree_children_length(tree.p); i-- > 0;) candidates.push_back(children[i]);
    }
    auto it = candidates.begin();
    if (after != 0) {
      it = std::find(candidates.begin(), candidates.end(), after);
      if (it == candidates.end()) return 0;
      ++it;
    }
    for (; it != candidates.end(); ++it) {
      if (class_name.empty()) return *it;
      auto cls = this->class_name(*it);
      if (cls && cls.value() == class_name) return *it;
    }
    return 0;
  }

  OsResult<std::vector<WindowHandle>> top_level_windows() override {
    XConnection* c = x();
    if (!c) return no_display();
    return x_top_level_windows(*c);
  }

  bool is_window(WindowHandle w) override {
    if (is_pseudo(w)) return true;
    XConnection* c = x();
    return c && fits_x_id(w) && attributes(*c, static_cast<xcb_window_t>(w)).has_value();
  }

  OsResult<std::string> class_name(WindowHandle w) override {
    if (w == kDesktopWindow) return std::string("#32769");
    if (w == kIconView) return std::string("SHELLDLL_DefView");
    if (w == kWorkerW) return std::string("WorkerW");
    XConnection* c = x();
    if (!c) return no_display();
    if (w == c->root) return std::string("Progman");
    if (!fits_x_id(w)) return invalid_window();
    return x_class_name(*c, static_cast<xcb_window_t>(w));
  }

  WindowHandle ancestor_parent(WindowHandle w) override {
    if (w == kDesktopWindow) return 0;
    XConnection* c = x();
    if (!c) return 0;
    if (w == kIconView || w == kWorkerW) return c->root;
    if (w == c->root) return kDesktopWindow;
    if (in_below_layer(w)) return kWorkerW;
    if (!fits_x_id(w)) return 0;
    Freed<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c->c, xcb_query_tree(c->c, w), nullptr)};
    if (!tree) return 0;
    // A managed client sits inside its frame, yet is a top-level window.
    if (tree->parent == c->root || icccm_state(*c, static_cast<xcb_window_t>(w))) return kDesktopWindow;
    return tree->parent;
  }

  WindowHandle shell_window() override {
    XConnection* c = x();
    return c ? c->root : 0;
  }

  WindowHandle foreground_window() override {
    XConnection* c = x();
    if (!c) return 0;
    xcb_window_t active = 0;
    if (!xcb_ewmh_get_active_window_reply(&c->ewmh, xcb_ewmh_get_active_window(&c->ewmh, c->screen), &active, nullptr))
      return 0;
    return active;
  }

  // ---- changing this program's windows ----
  AmbiguousResult<WindowHandle> set_parent(WindowHandle child, WindowHandle parent) override {
    GtkWindow* window = own_window(child);
    if (!window) return {0, own_window_error(child)};
    if (parent != 0 && parent != kWorkerW) return {0, not_supported()};
    OwnRecord& rec = record(child);
    const WindowHandle previous = rec.below ? kWorkerW : kDesktopWindow;
    const bool below = parent == kWorkerW;
    if (below && !rec.below) rec.wanted_ex = derived_ex(window, child) & kExEffects;
    rec.below = below;
    {
      std::lock_guard lock(below_mutex_);
      if (below)
        below_.insert(child);
      else
        below_.erase(child);
    }
    gtk_window_set_keep_below(window, below);
    if (below)
      gtk_window_stick(window);
    else
      gtk_window_unstick(window);
    apply_effects(window, rec);
    flush();
    return {previous, {}};
  }

  OsResult<std::uint64_t> style(WindowHandle w) override {
    if (GtkWindow* window = own_window(w)) return derived_style(window, record(w));
    return foreign_style(w, false);
  }

  OsResult<std::uint64_t> ex_style(WindowHandle w) override {
    if (GtkWindow* window = own_window(w)) return derived_ex(window, w);
    return foreign_style(w, true);
  }

  AmbiguousResult<std::uint64_t> set_style(WindowHandle w, std::uint64_t value) override {
    GtkWindow* window = own_window(w);
    if (!window) return {0, own_window_error(w)};
    OwnRecord& rec = record(w);
    const std::uint64_t previous = derived_style(window, rec);
    rec.kept_style = value & ~kStyleFromState;
    rec.disabled = (value & kStyleDisabled) != 0;
    return {previous, {}};
  }

  AmbiguousResult<std::uint64_t> set_ex_style(WindowHandle w, std::uint64_t value) override {
    GtkWindow* window = own_window(w);
    if (!window) return {0, own_window_error(w)};
    OwnRecord& rec = record(w);
    const std::uint64_t previous = derived_ex(window, w);
    rec.kept_ex = value & ~kExFromState;
    rec.wanted_ex = value & kExEffects;
    apply_effects(window, rec);
    flush();
    return {previous, {}};
  }

  OsStatus set_window_pos(WindowHandle w, WindowHandle insert_after, std::int32_t x_pos, std::int32_t y_pos,
                          std::int32_t cx, std::int32_t cy, std::uint32_t flags) override {
    // The pseudo windows are the screen itself: nothing moves them.
    if (is_pseudo(w) || is_root(w)) return os_ok();
    GtkWindow* window = own_window(w);
    if (!window) return own_window_error(w);
    GtkWidget* widget = GTK_WIDGET(window);
    GdkWindow* gdk = gtk_widget_get_window(widget);
    const bool below = record(w).below;
    if (!(flags & kPosNoZOrder)) {
      if (insert_after == kInsertTopmost) {
        gtk_window_set_keep_above(window, TRUE);
      } else if (insert_after == kInsertNoTopmost) {
        gtk_window_set_keep_above(window, FALSE);
      } else if (insert_after == kInsertBottom) {
        if (!below) gdk_window_lower(gdk);
      } else if (insert_after == kInsertTop) {
        gdk_window_raise(gdk);
      }
    }
    const bool move = !(flags & kPosNoMove);
    const bool size = !(flags & kPosNoSize);
    std::optional<ScreenRect> target;
    if (move || size) {
      XConnection* c = x();
      if (!c) return no_display();
      auto now = frame_on_screen(*c, static_cast<xcb_window_t>(w));
      if (!now) return now.error();
      const Extents e = frame_extents(*c, static_cast<xcb_window_t>(w));
      const ScreenRect r = now.value();
      const std::int64_t left = move ? x_pos : r.left;
      const std::int64_t top = move ? y_pos : r.top;
      const std::int64_t width = size ? std::max<std::int64_t>(cx, 1) : r.width();
      const std::int64_t height = size ? std::max<std::int64_t>(cy, 1) : r.height();
      // GTK works in application pixels; X in the server's.
      const int s = std::max(1, gdk_window_get_scale_factor(gdk));
      const int inner_w = static_cast<int>(std::max<std::int64_t>(1, (width - e.left - e.right) / s));
      const int inner_h = static_cast<int>(std::max<std::int64_t>(1, (height - e.top - e.bottom) / s));
      const int gx = static_cast<int>(left / s);
      const int gy = static_cast<int>(top / s);
      gdk_x11_display_error_trap_push(gdk_window_get_display(gdk));
      if (size) {
        // A window of one fixed size keeps one, the new one: GTK and the
        // window manager would hold it at the old size otherwise.
        if (fixed_size(*c, static_cast<xcb_window_t>(w))) {
          GdkGeometry g{};
          g.min_width = g.max_width = inner_w;
          g.min_height = g.max_height = inner_h;
          const auto hints = static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE);
          gtk_window_set_geometry_hints(window, nullptr, &g, hints);
          gdk_window_set_geometry_hints(gdk, &g, hints);
        }
        gtk_window_resize(window, inner_w, inner_h);
      }
      if (move) gtk_window_move(window, gx, gy);
      // Sent now rather than at GTK's next layout, so that a read straight
      // after sees the new rectangle.
      if (move && size)
        gdk_window_move_resize(gdk, gx, gy, inner_w, inner_h);
      else if (size)
        gdk_window_resize(gdk, inner_w, inner_h);
      gdk_x11_display_error_trap_pop_ignored(gdk_window_get_display(gdk));
      target = ScreenRect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                          static_cast<std::int32_t>(left + width), static_cast<std::int32_t>(top + height)};
    }
    if (flags & kPosShowWindow) show_without_focus(window);
    flush();
    if (target) settle(w, *target, move, size);
    return os_ok();
  }

  bool show_window(WindowHandle w, int command) override {
    GtkWindow* window = own_window(w);
    if (!window) return is_visible(w);
    GtkWidget* widget = GTK_WIDGET(window);
    const bool was_visible = gtk_widget_get_visible(widget);
    if (command == kShowHide) {
      gtk_widget_hide(widget);
    } else {
      if (command == kShowRestore) {
        gtk_window_deiconify(window);
        gtk_window_unmaximize(window);
      }
      show_without_focus(window);
    }
    flush();
    return was_visible;
  }

  bool enable_window(WindowHandle w, bool enabled) override {
    // The X server has no disabled windows: the input shape is what lets
    // the pointer through. The bit is kept for the style reads.
    if (!own_window(w)) return false;
    OwnRecord& rec = record(w);
    const bool was_disabled = rec.disabled;
    rec.disabled = !enabled;
    return was_disabled;
  }

  bool set_foreground_window(WindowHandle w) override {
    GtkWindow* window = own_window(w);
    if (!window) return false;
    gtk_window_present(window);
    flush();
    return true;
  }

  OsStatus redraw_window(WindowHandle w, const std::optional<ScreenRect>&, std::uint32_t) override {
    // The X server repaints what a window uncovers by itself.
    if (is_pseudo(w) || is_window(w)) return os_ok();
    return invalid_window();
  }

  // ---- reading windows ----
  OsResult<ScreenRect> window_rect(WindowHandle w) override { return frame_bounds(w); }

  OsResult<ScreenRect> client_rect(WindowHandle w) override {
    auto r = screen_rect_of(w, false);
    if (!r) return r;
    return ScreenRect{0, 0, static_cast<std::int32_t>(r.value().width()),
                      static_cast<std::int32_t>(r.value().height())};
  }

  AmbiguousResult<Point> client_origin(WindowHandle w) override {
    auto r = screen_rect_of(w, false);
    if (!r) return {{}, r.error()};
    return {Point{r.value().left, r.value().top}, {}};
  }

  OsResult<Point> screen_to_client(WindowHandle w, Point screen) override {
    auto origin = client_origin(w);
    if (origin.failed() || origin.last_error.code != 0) return origin.last_error;
    return Point{static_cast<std::int32_t>(std::int64_t{screen.x} - origin.value.x),
                 static_cast<std::int32_t>(std::int64_t{screen.y} - origin.value.y)};
  }

  OsResult<WindowPlacement> placement(WindowHandle w) override {
    auto rect = window_rect(w);
    if (!rect) return rect.error();
    WindowPlacement p;
    p.show_cmd = is_iconic(w) ? kShowMinimized : is_zoomed(w) ? kShowMaximized : kShowNormal;
    p.min_position = {-1, -1};
    p.max_position = {-1, -1};
    p.normal_position = rect.value();
    return p;
  }

  OsStatus set_placement(WindowHandle w, const WindowPlacement& p) override {
    GtkWindow* window = own_window(w);
    if (!window) return own_window_error(w);
    if (p.show_cmd == kShowMaximized) {
      gtk_window_maximize(window);
    } else if (p.show_cmd == kShowMinimized) {
      gtk_window_iconify(window);
    } else {
      gtk_window_deiconify(window);
      gtk_window_unmaximize(window);
    }
    const ScreenRect r = p.normal_position;
    return set_window_pos(w, kInsertTop, r.left, r.top, static_cast<std::int32_t>(r.width()),
                          static_cast<std::int32_t>(r.height()), kPosNoZOrder | kPosNoActivate);
  }

  bool is_visible(WindowHandle w) override {
    if (is_pseudo(w)) return true;
    XConnection* c = x();
    if (!c || !fits_x_id(w)) return false;
    auto a = attributes(*c, static_cast<xcb_window_t>(w));
    return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
  }

  bool is_iconic(WindowHandle w) override {
    XConnection* c = x();
    if (!c || !fits_x_id(w) || is_root(w)) return false;
    const auto xw = static_cast<xcb_window_t>(w);
    const auto net_cookie = xcb_ewmh_get_wm_state(&c->ewmh, xw);
    const auto icccm_cookie = ask_icccm_state(*c, xw);
    const NetWmState net = net_wm_state(*c, net_cookie);
    return iconic(net, icccm_state(*c, icccm_cookie));
  }

  bool is_zoomed(WindowHandle w) override {
    XConnection* c = x();
    if (!c || !fits_x_id(w) || is_root(w)) return false;
    return zoomed(net_wm_state(*c, static_cast<xcb_window_t>(w)));
  }

  OsResult<bool> is_cloaked(WindowHandle w) override {
    if (is_pseudo(w)) return false;
    XConnection* c = x();
    if (!c) return no_display();
    if (!fits_x_id(w)) return invalid_window();
    const auto xw = static_cast<xcb_window_t>(w);
    const auto window_cookie = xcb_ewmh_get_wm_desktop(&c->ewmh, xw);
    const auto current_cookie = xcb_ewmh_get_current_desktop(&c->ewmh, c->screen);
    std::uint32_t value = 0;
    xcb_generic_error_t* error = nullptr;
    std::optional<std::uint32_t> window_desktop;
    if (xcb_ewmh_get_wm_desktop_reply(&c->ewmh, window_cookie, &value, &error)) window_desktop = value;
    if (error) {
      xcb_discard_reply(c->c, current_cookie.sequence);
      return reply_error(error);
    }
    std::optional<std::uint32_t> current;
    if (xcb_ewmh_get_current_desktop_reply(&c->ewmh, current_cookie, &value, nullptr)) current = value;
    return on_other_workspace(window_desktop, current);
  }

  OsResult<ScreenRect> frame_bounds(WindowHandle w) override { return screen_rect_of(w, true); }

  // ---- what lies over a window ----
  // The client window the window manager stacks: the window itself when it
  // is one, else the nearest ancestor that is (or sits right under the root).
  WindowHandle ancestor_root(WindowHandle w) override {
    if (w == kDesktopWindow) return kDesktopWindow;
    XConnection* c = x();
    if (!c) return 0;
    if (w == kIconView || w == kWorkerW || w == c->root) return c->root;
    if (!fits_x_id(w)) return 0;
    auto current = static_cast<xcb_window_t>(w);
    // Deeper nesting than this is no toolkit's: the window is taken as is.
    for (int depth = 0; depth < kMaxTreeDepth; ++depth) {
      Freed<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c->c, xcb_query_tree(c->c, current), nullptr)};
      if (!tree) return depth == 0 ? 0 : current;
      if (tree->parent == c->root || tree->parent == XCB_WINDOW_NONE || icccm_state(*c, current)) return current;
      current = tree->parent;
    }
    return current;
  }

  WindowHandle window_above(WindowHandle w) override {
    XConnection* c = x();
    if (!c) return 0;
    if (w == kIconView || w == kWorkerW) w = c->root;
    if (!fits_x_id(w)) return 0;
    const auto xw = static_cast<xcb_window_t>(w);
    // A window the manager does not list (override-redirect, or no manager
    // at all) is found among the root's children.
    for (bool managed : {true, false}) {
      if (auto above = next_above(stacking_bottom_up(*c, managed), xw, c->root)) return *above;
    }
    return 0;
  }

  OsResult<std::uint32_t> window_process(WindowHandle w) override {
    XConnection* c = x();
    if (!c) return no_display();
    if (!fits_x_id(w) || w == c->root) return invalid_window();
    std::uint32_t pid = 0;
    xcb_generic_error_t* error = nullptr;
    if (xcb_ewmh_get_wm_pid_reply(&c->ewmh, xcb_ewmh_get_wm_pid(&c->ewmh, static_cast<xcb_window_t>(w)), &pid, &error))
      return pid;
    if (error) return reply_error(error);
    // The property is the client's own word; without it no process is known.
    return OsError{kErrorNotFound, "Element not found."};
  }

  OsResult<LayeredAttributes> layered_attributes(WindowHandle w) override {
    XConnection* c = x();
    if (!c) return no_display();
    if (!fits_x_id(w) || w == c->root) return invalid_parameter();
    auto blending = blending_of(*c, static_cast<xcb_window_t>(w));
    if (!blending) return invalid_window();
    auto attributes = layered_attributes_of(*blending);
    if (!attributes) return invalid_parameter();
    return *attributes;
  }

  OsResult<MonitorAreas> monitor_nearest(const ScreenRect& rect) override {
    XConnection* c = x();
    if (!c) return no_display();
    const auto monitors = randr_monitors(*c);
    const auto index = nearest_monitor(monitors, rect);
    if (!index) return no_display();
    const ScreenRect full = monitors[*index];
    return MonitorAreas{full, work_area_of(full, net_workarea(*c))};
  }

  // _NET_WM_PID holds this number for the program's own windows.
  std::uint32_t current_process() override { return static_cast<std::uint32_t>(::getpid()); }

  // ---- messages, cursor, DPI, wallpaper ----
  OsResult<std::uintptr_t> send_message_timeout(WindowHandle w, std::uint32_t, std::uintptr_t, std::intptr_t,
                                                unsigned) override {
    // Only the shell's desktop windows take messages, and there is no
    // Explorer to create a layer: the layer is always there.
    if (is_pseudo(w) || is_root(w)) return std::uintptr_t{0};
    return not_supported();
  }

  OsResult<Point> cursor_pos() override { return physical_cursor_pos(); }

  OsResult<Point> physical_cursor_pos() override {
    XConnection* c = x();
    if (!c) return no_display();
    xcb_generic_error_t* error = nullptr;
    Freed<xcb_query_pointer_reply_t> p{xcb_query_pointer_reply(c->c, xcb_query_pointer(c->c, c->root), &error)};
    if (!p) return reply_error(error);
    return Point{p->root_x, p->root_y};
  }

  // X has one kind of pixel: every context reads the same coordinates.
  OsResult<DpiContext> set_thread_dpi_context(DpiContext context) override {
    thread_local DpiContext current = DpiContext::PerMonitorV2;
    const DpiContext previous = current;
    current = context;
    return previous;
  }

  // The desktop's picture is the file manager's, if any: nothing to set again.
  OsResult<std::string> wallpaper_path() override { return std::string(); }
  OsStatus set_wallpaper_path(const std::string&) override { return os_ok(); }

  // ---- the tank window's hooks ----
  OsStatus install_window_hooks(WindowHandle w, WindowHooks hooks) override {
    GtkWindow* window = own_window(w);
    if (!window) return own_window_error(w);
    install_event_hooks();
    const bool first = hooks_->windows.find(w) == hooks_->windows.end();
    hooks_->windows[w] = std::move(hooks);
    if (first) {
      auto* data = new DestroyData{hooks_, w};
      g_signal_connect_data(
          window, "destroy", G_CALLBACK(on_window_destroyed), data,
          [](gpointer d, GClosure*) { delete static_cast<DestroyData*>(d); }, GConnectFlags(0));
    }
    return os_ok();
  }

  OsStatus register_hotkey(WindowHandle w, int id, std::uint32_t modifiers, std::uint32_t virtual_key) override {
    if (!own_window(w)) return own_window_error(w);
    for (const Grab& g : hooks_->grabs)
      if (g.window == w && g.id == id) return OsError{1409, "Hot key is already registered."};
    const auto mods = x_modifiers(modifiers);
    const auto keysym = keysym_of_virtual_key(virtual_key);
    if (!mods || !keysym) return invalid_parameter();
    GdkDisplay* display = gdk_display_get_default();
    Display* xd = GDK_DISPLAY_XDISPLAY(display);
    const KeyCode keycode = XKeysymToKeycode(xd, *keysym);
    if (keycode == 0) return invalid_parameter();
    install_event_hooks();
    Grab grab{w, id, keycode, *mods, grab_masks(*mods, num_lock_mask(xd))};
    gdk_x11_display_error_trap_push(display);
    for (std::uint32_t mask : grab.masks)
      XGrabKey(xd, keycode, mask, DefaultRootWindow(xd), False, GrabModeAsync, GrabModeAsync);
    // Waits for the server's answer: another client's grab is refused.
    const int code = gdk_x11_display_error_trap_pop(display);
    if (code != 0) {
      char text[256] = {};
      XGetErrorText(xd, code, text, sizeof text);
      ungrab(display, grab);
      return OsError{code, text};
    }
    hooks_->grabs.push_back(std::move(grab));
    return os_ok();
  }

  void unregister_hotkey(WindowHandle w, int id) override {
    if (!on_ui_thread()) return;
    auto& grabs = hooks_->grabs;
    auto it = std::find_if(grabs.begin(), grabs.end(), [&](const Grab& g) { return g.window == w && g.id == id; });
    if (it == grabs.end()) return;
    if (GdkDisplay* display = gdk_display_get_default()) ungrab(display, *it);
    grabs.erase(it);
  }

 private:
  struct DestroyData {
    Hooks* hooks;
    WindowHandle window;
  };

  // The window's hooks run their last callback, then go, with its grabs.
  static void on_window_destroyed(GtkWidget*, gpointer data) {
    auto* d = static_cast<DestroyData*>(data);
    Hooks& hooks = *d->hooks;
    auto found = hooks.windows.find(d->window);
    if (found == hooks.windows.end()) return;
    WindowHooks gone = std::move(found->second);
    hooks.windows.erase(found);
    if (gone.on_destroyed) gone.on_destroyed();
    GdkDisplay* display = gdk_display_get_default();
    for (auto it = hooks.grabs.begin(); it != hooks.grabs.end();) {
      if (it->window != d->window) {
        ++it;
        continue;
      }
      if (display) ungrab(display, *it);
      it = hooks.grabs.erase(it);
    }
  }

  void install_event_hooks() {
    if (hooks_->installed) return;
    hooks_->installed = true;
    GdkDisplay* display = gdk_display_get_default();
    hooks_->workarea = XInternAtom(GDK_DISPLAY_XDISPLAY(display), "_NET_WORKAREA", False);
    gdk_window_add_filter(nullptr, filter_events, hooks_);
    if (GdkScreen* screen = gdk_screen_get_default())
      g_signal_connect(screen, "monitors-changed", G_CALLBACK(on_monitors_changed), hooks_);
    // The work area is a property of the root window.
    GdkWindow* root = gdk_get_default_root_window();
    gdk_window_set_events(root, static_cast<GdkEventMask>(gdk_window_get_events(root) | GDK_PROPERTY_CHANGE_MASK));
  }

  bool is_root(WindowHandle w) {
    XConnection* c = x();
    return c && w == c->root;
  }

  bool in_below_layer(WindowHandle w) {
    std::lock_guard lock(below_mutex_);
    return below_.count(w) != 0;
  }

  // Why a change to `w` is refused: not a window at all, or another
  // program's (or this one's, asked from another thread).
  OsError own_window_error(WindowHandle w) { return is_window(w) ? access_denied() : invalid_window(); }

  OwnRecord& record(WindowHandle w) { return own_[w]; }

  OsResult<ScreenRect> screen_rect_of(WindowHandle w, bool with_frame) {
    XConnection* c = x();
    if (!c) return no_display();
    if (is_pseudo(w) || w == c->root) return root_rect(*c);
    if (!fits_x_id(w)) return invalid_window();
    const auto xw = static_cast<xcb_window_t>(w);
    return with_frame ? frame_on_screen(*c, xw) : client_on_screen(*c, xw);
  }

  std::uint64_t derived_style(GtkWindow* window, const OwnRecord& rec) {
    GtkWidget* widget = GTK_WIDGET(window);
    const GdkWindowState state = gdk_window_get_state(gtk_widget_get_window(widget));
    std::uint64_t s = rec.kept_style;
    if (gtk_widget_get_visible(widget)) s |= kStyleVisible;
    if (rec.below)
      s |= kStyleChild;
    else
      s |= gtk_window_get_decorated(window) ? kStyleFramed : kStylePopup;
    if (rec.disabled) s |= kStyleDisabled;
    if (state & GDK_WINDOW_STATE_ICONIFIED) s |= kStyleMinimize;
    if (state & GDK_WINDOW_STATE_MAXIMIZED) s |= kStyleMaximize;
    return s;
  }

  std::uint64_t derived_ex(GtkWindow* window, WindowHandle w) {
    const OwnRecord& rec = record(w);
    std::uint64_t ex = rec.kept_ex;
    const GdkWindowState state = gdk_window_get_state(gtk_widget_get_window(GTK_WIDGET(window)));
    if (state & GDK_WINDOW_STATE_ABOVE) ex |= kExStyleTopmost;
    if (!gtk_window_get_accept_focus(window)) ex |= kExStyleNoActivate;
    if (gtk_window_get_skip_taskbar_hint(window)) ex |= kExStyleToolWindow;
    XConnection* c = x();
    if (c && input_shape_empty(*c, static_cast<xcb_window_t>(w))) ex |= kExStyleTransparent;
    if (c && layered(*c, static_cast<xcb_window_t>(w))) ex |= kExStyleLayered;
    return ex;
  }

  // Another program's window, or this one's read from another thread: what
  // the X properties tell.
  OsResult<std::uint64_t> foreign_style(WindowHandle w, bool extended) {
    XConnection* c = x();
    if (!c) return no_display();
    if (!fits_x_id(w) || is_root(w))
      return is_pseudo(w) || is_root(w) ? OsResult<std::uint64_t>(std::uint64_t{0})
                                        : OsResult<std::uint64_t>(invalid_window());
    const auto xw = static_cast<xcb_window_t>(w);
    // Both asked before either answer is awaited: one round trip.
    const auto attributes_cookie = xcb_get_window_attributes(c->c, xw);
    const auto state_cookie = xcb_ewmh_get_wm_state(&c->ewmh, xw);
    const bool is_layered_window = extended && layered(*c, xw);
    Freed<xcb_get_window_attributes_reply_t> a{xcb_get_window_attributes_reply(c->c, attributes_cookie, nullptr)};
    const auto atoms = atoms_of(c->ewmh, state_cookie, true);
    if (!a) return invalid_window();
    if (extended) {
      std::uint64_t ex = 0;
      if (has(atoms, c->ewmh._NET_WM_STATE_ABOVE)) ex |= kExStyleTopmost;
      if (has(atoms, c->ewmh._NET_WM_STATE_SKIP_TASKBAR)) ex |= kExStyleToolWindow;
      if (is_layered_window) ex |= kExStyleLayered;
      return ex;
    }
    std::uint64_t s = kStyleClipSiblings | (in_below_layer(w) ? kStyleChild : kStylePopup);
    if (a->map_state == XCB_MAP_STATE_VIEWABLE) s |= kStyleVisible;
    if (has(atoms, c->ewmh._NET_WM_STATE_HIDDEN)) s |= kStyleMinimize;
    if (has(atoms, c->ewmh._NET_WM_STATE_MAXIMIZED_VERT) && has(atoms, c->ewmh._NET_WM_STATE_MAXIMIZED_HORZ))
      s |= kStyleMaximize;
    return s;
  }

  // The below layer forces every effect; outside it, the written bits hold.
  static void apply_effects(GtkWindow* window, const OwnRecord& rec) {
    const std::uint64_t ex = rec.below ? kExEffects : rec.wanted_ex;
    const bool skip = (ex & kExStyleToolWindow) != 0;
    gtk_window_set_skip_taskbar_hint(window, skip);
    gtk_window_set_skip_pager_hint(window, skip);
    gtk_window_set_accept_focus(window, (ex & kExStyleNoActivate) == 0);
    if (ex & kExStyleTransparent) {
      cairo_region_t* empty = cairo_region_create();
      gtk_widget_input_shape_combine_region(GTK_WIDGET(window), empty);
      cairo_region_destroy(empty);
    } else {
      gtk_widget_input_shape_combine_region(GTK_WIDGET(window), nullptr);
    }
  }

  // Shows the window without taking the focus, and waits, briefly, for the
  // window manager to map it where it was, so that reads straight after
  // see it shown.
  void show_without_focus(GtkWindow* window) {
    GtkWidget* widget = GTK_WIDGET(window);
    if (gtk_widget_get_visible(widget)) return;
    const auto w = static_cast<WindowHandle>(GDK_WINDOW_XID(gtk_widget_get_window(widget)));
    XConnection* c = x();
    const auto before = c ? frame_on_screen(*c, static_cast<xcb_window_t>(w)) : OsResult<ScreenRect>(no_display());
    const bool focus = gtk_window_get_focus_on_map(window);
    gtk_window_set_focus_on_map(window, FALSE);
    gtk_widget_show(widget);
    gtk_window_set_focus_on_map(window, focus);
    flush();
    if (!c || !before) return;
    const auto end = std::chrono::steady_clock::now() + kSettleTime;
    while (std::chrono::steady_clock::now() < end) {
      if (is_visible(w)) {
        auto now = frame_on_screen(*c, static_cast<xcb_window_t>(w));
        if (!now || now.value() == before.value()) return;
      }
      std::this_thread::sleep_for(kSettlePoll);
    }
  }

  // Waits until the server has our requests, so that reads through the
  // other connections see them.
  static void flush() {
    if (GdkDisplay* display = gdk_display_get_default()) gdk_display_sync(display);
  }

  // Waits, briefly, for the window manager to carry out a move or resize,
  // so that the next read answers the new rectangle. A manager that places
  // the window elsewhere is seen by that read.
  void settle(WindowHandle w, const ScreenRect& target, bool move, bool size) {
    XConnection* c = x();
    if (!c) return;
    const auto end = std::chrono::steady_clock::now() + kSettleTime;
    for (;;) {
      auto now = frame_on_screen(*c, static_cast<xcb_window_t>(w));
      if (!now) return;
      const ScreenRect r = now.value();
      const bool placed = !move || (r.left == target.left && r.top == target.top);
      const bool sized = !size || (r.width() == target.width() && r.height() == target.height());
      if (placed && sized) return;
      if (std::chrono::steady_clock::now() > end) return;
      std::this_thread::sleep_for(kSettlePoll);
    }
  }

  // What the calls know of this program's windows (UI thread only).
  std::map<WindowHandle, OwnRecord> own_;
  // The windows in the below layer, read from any thread.
  std::mutex below_mutex_;
  std::set<WindowHandle> below_;
  // Lives as long as the GTK filter and signals that point at it.
  Hooks* hooks_ = new Hooks;
};

}  // namespace

std::unique_ptr<DesktopLayer> make_x11_desktop_layer() { return std::make_unique<X11DesktopLayer>(); }

}  // namespace platform::linux_x11
