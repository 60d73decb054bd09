// Changing this program's windows through GTK on the UI thread: the below
// layer, the styles Windows keeps and X shows as hints and input shapes,
// moving, showing and placing, each waiting briefly for the window manager.
#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/linux/x11_desktop_internal.hpp"
#include "platform/linux/x11_properties.hpp"

// The X headers last: they define macros named like common words.
// clang-format off
#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <X11/Xlib.h>
// clang-format on
#undef Status

namespace platform::linux_x11 {
namespace {

// How long a change of this program's windows waits for the window manager
// to carry it out, and how often it looks.
constexpr auto kSettleTime = std::chrono::milliseconds(500);
constexpr auto kSettlePoll = std::chrono::milliseconds(5);

}  // namespace

bool on_ui_thread() { return g_main_context_is_owner(g_main_context_default()); }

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

AmbiguousResult<WindowHandle> X11DesktopLayer::set_parent(WindowHandle child, WindowHandle parent) {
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

AmbiguousResult<std::uint64_t> X11DesktopLayer::set_style(WindowHandle w, std::uint64_t value) {
  GtkWindow* window = own_window(w);
  if (!window) return {0, own_window_error(w)};
  OwnRecord& rec = record(w);
  const std::uint64_t previous = derived_style(window, rec);
  rec.kept_style = value & ~kStyleFromState;
  rec.disabled = (value & kStyleDisabled) != 0;
  return {previous, {}};
}

AmbiguousResult<std::uint64_t> X11DesktopLayer::set_ex_style(WindowHandle w, std::uint64_t value) {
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

OsStatus X11DesktopLayer::set_window_pos(WindowHandle w, WindowHandle insert_after, std::int32_t x_pos,
                                         std::int32_t y_pos, std::int32_t cx, std::int32_t cy, std::uint32_t flags) {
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

bool X11DesktopLayer::show_window(WindowHandle w, int command) {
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

bool X11DesktopLayer::enable_window(WindowHandle w, bool enabled) {
  // The X server has no disabled windows: the input shape is what lets
  // the pointer through. The bit is kept for the style reads.
  if (!own_window(w)) return false;
  OwnRecord& rec = record(w);
  const bool was_disabled = rec.disabled;
  rec.disabled = !enabled;
  return was_disabled;
}

bool X11DesktopLayer::set_foreground_window(WindowHandle w) {
  GtkWindow* window = own_window(w);
  if (!window) return false;
  gtk_window_present(window);
  flush();
  return true;
}

OsStatus X11DesktopLayer::set_placement(WindowHandle w, const WindowPlacement& p) {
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

// Why a change to `w` is refused: not a window at all, or another
// program's (or this one's, asked from another thread).
OsError X11DesktopLayer::own_window_error(WindowHandle w) { return is_window(w) ? access_denied() : invalid_window(); }

OwnRecord& X11DesktopLayer::record(WindowHandle w) { return own_[w]; }

std::uint64_t X11DesktopLayer::derived_style(GtkWindow* window, const OwnRecord& rec) {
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

std::uint64_t X11DesktopLayer::derived_ex(GtkWindow* window, WindowHandle w) {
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

// The below layer forces every effect; outside it, the written bits hold.
void X11DesktopLayer::apply_effects(GtkWindow* window, const OwnRecord& rec) {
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
void X11DesktopLayer::show_without_focus(GtkWindow* window) {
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
void X11DesktopLayer::flush() {
  if (GdkDisplay* display = gdk_display_get_default()) gdk_display_sync(display);
}

// Waits, briefly, for the window manager to carry out a move or resize,
// so that the next read answers the new rectangle. A manager that places
// the window elsewhere is seen by that read.
void X11DesktopLayer::settle(WindowHandle w, const ScreenRect& target, bool move, bool size) {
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

}  // namespace platform::linux_x11
