#pragma once
// The calling thread's own XCB connection to the X display, the reply
// memory it hands out, and X's errors in the shape the desktop layer
// reports them.
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <cstdlib>
#include <deque>
#include <map>
#include <utility>

#include "platform/desktop_layer.hpp"

namespace platform::linux_x11 {

// ---- errors, in the shape the wallpaper code reports them ----
inline OsError invalid_window() { return shared_error(kErrorInvalidWindowHandle); }
inline OsError access_denied() { return shared_error(kErrorAccessDenied); }
inline OsError invalid_parameter() { return shared_error(kErrorInvalidParameter); }
inline OsError not_supported() { return {50, "The request is not supported."}; }
inline OsError no_display() { return {111, "The X display cannot be reached."}; }

// The X server's own words for its core errors, as Xlib's XGetErrorText
// gives them.
OsError x_error(int code);

// A reply XCB allocated, freed when it goes out of scope.
template <class T>
struct Freed {
  T* p = nullptr;
  ~Freed() { std::free(p); }
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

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
  // Requests sent ahead and not read yet (x11_read_ahead.hpp): by what
  // they ask and of which window, their sequences, the oldest first.
  std::map<std::pair<int, xcb_window_t>, std::deque<unsigned>> asked_ahead;

  XConnection() = default;
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;
  ~XConnection() { close(); }

  void close();
  bool open();
};

// Opened on a thread's first read and closed when the thread ends; a
// broken connection is opened again on the next read. Null without a display.
XConnection* x();

// An error reply as the answer; a missing reply without an error means the
// connection broke.
OsError reply_error(xcb_generic_error_t* error);

}  // namespace platform::linux_x11
