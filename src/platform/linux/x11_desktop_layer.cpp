#include "platform/linux/x11_desktop_layer.hpp"

#include "platform/linux/x11_desktop_internal.hpp"
#include "platform/linux/x11_properties.hpp"

namespace platform::linux_x11 {

// ---- messages, cursor, DPI, wallpaper ----

OsStatus X11DesktopLayer::redraw_window(WindowHandle w, const std::optional<ScreenRect>&, std::uint32_t) {
  // The X server repaints what a window uncovers by itself.
  if (is_pseudo(w) || is_window(w)) return os_ok();
  return invalid_window();
}

OsResult<std::uintptr_t> X11DesktopLayer::send_message_timeout(WindowHandle w, std::uint32_t, std::uintptr_t,
                                                               std::intptr_t, unsigned) {
  // Only the shell's desktop windows take messages, and there is no
  // Explorer to create a layer: the layer is always there.
  if (is_pseudo(w) || is_root(w)) return std::uintptr_t{0};
  return not_supported();
}

OsResult<Point> X11DesktopLayer::cursor_pos() { return physical_cursor_pos(); }

OsResult<Point> X11DesktopLayer::physical_cursor_pos() {
  XConnection* c = x();
  if (!c) return no_display();
  xcb_generic_error_t* error = nullptr;
  Freed<xcb_query_pointer_reply_t> p{xcb_query_pointer_reply(c->c, xcb_query_pointer(c->c, c->root), &error)};
  if (!p) return reply_error(error);
  return Point{p->root_x, p->root_y};
}

// X has one kind of pixel: every context reads the same coordinates.
OsResult<DpiContext> X11DesktopLayer::set_thread_dpi_context(DpiContext context) {
  thread_local DpiContext current = DpiContext::PerMonitorV2;
  const DpiContext previous = current;
  current = context;
  return previous;
}

// The desktop's picture is the file manager's, if any: nothing to set again.
OsResult<std::string> X11DesktopLayer::wallpaper_path() { return std::string(); }

OsStatus X11DesktopLayer::set_wallpaper_path(const std::string&) { return os_ok(); }

std::unique_ptr<DesktopLayer> make_x11_desktop_layer() { return std::make_unique<X11DesktopLayer>(); }

}  // namespace platform::linux_x11
