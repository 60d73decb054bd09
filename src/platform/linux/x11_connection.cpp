/*
 * Keeps one XCB connection per thread, together with what is read once on opening: the root
 * window, some atoms, and whether Shape and RandR 1.5 are there. x() is the way in: it drops a
 * broken connection, opens a new one when there is none, and gives null when that fails.
 * reply_error and x_error turn a failed reply into an OsError.
 */
#include "platform/linux/x11_connection.hpp"

#include <xcb/randr.h>
#include <xcb/shape.h>

#include <array>
#include <string>
#include <string_view>

namespace platform::linux_x11 {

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
  // Code 3 gives the BadWindow text; 0, negative codes and those from 18 up, extension errors
  // among them, give only the number, as in "X error 130".
  if (code > 0 && static_cast<std::size_t>(code) < kTexts.size()) return {code, std::string(kTexts[code])};
  return {code, "X error " + std::to_string(code)};
}

void XConnection::close() {
  // The sequences belong to the connection being closed and would match nothing on the next one.
  asked_ahead.clear();
  if (ewmh_ready) xcb_ewmh_connection_wipe(&ewmh);
  ewmh_ready = false;
  if (c) xcb_disconnect(c);
  c = nullptr;
}

bool XConnection::open() {
  c = xcb_connect(nullptr, &screen);
  // xcb_connect returns an object even when it fails, and that too has to be disconnected, which
  // close() does.
  if (xcb_connection_has_error(c)) {
    close();
    return false;
  }
  // The atom requests are all sent before the first reply is awaited, so they share a round trip
  // instead of taking one each.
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
  // `screen` comes from the display's name, so it is checked before it indexes the screens.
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
    // 1.4 leaves this false; 1.5 and 2.0 set it.
    randr = v && (v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 5));
  }
  return true;
}

XConnection* x() {
  thread_local XConnection conn;
  // Closing comes first because open() overwrites `c`. The returned pointer stays the same for the
  // thread, but a later call may replace the connection behind it.
  if (conn.c && xcb_connection_has_error(conn.c)) conn.close();
  if (!conn.c && !conn.open()) return nullptr;
  return &conn;
}

OsError reply_error(xcb_generic_error_t* error) {
  // Takes over `error`: its code is copied out before the memory is freed.
  if (!error) return no_display();
  const int code = error->error_code;
  std::free(error);
  return x_error(code);
}

}  // namespace platform::linux_x11
