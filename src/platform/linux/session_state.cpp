#include "platform/session_state.hpp"

#include <cstdlib>

#include "platform/linux/power_supplies.hpp"

// clang-format off
#include <xcb/xcb.h>
#include <xcb/screensaver.h>
// clang-format on

namespace platform::linux_x11 {

namespace {

OsError no_display() { return {111, "The X display cannot be reached."}; }
OsError not_supported() { return {50, "The request is not supported."}; }

// The calling thread's own connection: the budget thread asks from outside
// the UI thread, where GTK's connection must not be used. Opened on the
// first question, again after it broke, closed when the thread ends.
struct ScreenSaverConnection {
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
  bool extension = false;

  ~ScreenSaverConnection() { close(); }
  void close() {
    if (c) xcb_disconnect(c);
    c = nullptr;
  }
  bool open() {
    int screen = 0;
    c = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(c)) {
      close();
      return false;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen && it.rem > 0; ++i) xcb_screen_next(&it);
    if (it.rem == 0) {
      close();
      return false;
    }
    root = it.data->root;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_screensaver_id);
    extension = ext && ext->present;
    return true;
  }
};

ScreenSaverConnection* connection() {
  thread_local ScreenSaverConnection conn;
  if (conn.c && xcb_connection_has_error(conn.c)) conn.close();
  if (!conn.c && !conn.open()) return nullptr;
  return &conn;
}

// What the screen saver extension says of this screen right now.
struct ScreenSaverInfo {
  bool on = false;
  std::uint32_t millis_since_input = 0;
};

// `unreadable` is the refusal's text when the server gives no answer.
OsResult<ScreenSaverInfo> query_screen_saver(const char* unreadable) {
  ScreenSaverConnection* conn = connection();
  if (!conn) return no_display();
  if (!conn->extension) return not_supported();
  xcb_generic_error_t* error = nullptr;
  auto* info = xcb_screensaver_query_info_reply(conn->c, xcb_screensaver_query_info(conn->c, conn->root), &error);
  if (!info) {
    const int code = error ? error->error_code : no_display().code;
    std::free(error);
    return OsError{code, unreadable};
  }
  const ScreenSaverInfo answer{info->state == XCB_SCREENSAVER_STATE_ON, info->ms_since_user_input};
  std::free(info);
  return answer;
}

class X11SessionState final : public SessionState {
 public:
  // A running screen saver (which a screen locker also starts) means nobody
  // looks; a full-screen game is caught by the budget's own test.
  OsResult<int> user_notification_state() override {
    const OsResult<ScreenSaverInfo> info = query_screen_saver("The screen saver's state cannot be read.");
    if (!info) return info.error();
    return info.value().on ? kNotificationNotPresent : kNotificationAcceptsNotes;
  }

  // XScreenSaver's count of the server's own input: under XWayland only
  // what X clients receive counts.
  OsResult<std::uint32_t> millis_since_input() override {
    const OsResult<ScreenSaverInfo> info = query_screen_saver("The time since the last input cannot be read.");
    if (!info) return info.error();
    return info.value().millis_since_input;
  }

  OsResult<std::uint8_t> ac_line_status() override {
    return ac_line_status_of(read_power_supplies("/sys/class/power_supply"));
  }
};

}  // namespace

std::unique_ptr<SessionState> make_session_state() { return std::make_unique<X11SessionState>(); }

}  // namespace platform::linux_x11
