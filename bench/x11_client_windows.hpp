#pragma once
// Fifty client windows on the X display, as a window manager would describe
// them (client list, active window, workspaces, states), for the benchmarks
// of the passes that read what lies on the desktop.
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench_support {

inline constexpr int kClientWindows = 50;

// Fifty mapped windows with the properties a window manager keeps, on a
// connection of the fixture's own; gone with it.
class ClientWindows {
 public:
  ClientWindows() {
    conn_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(conn_)) return;
    if (!xcb_ewmh_init_atoms_replies(&ewmh_, xcb_ewmh_init_atoms(conn_, &ewmh_), nullptr)) return;
    ewmh_ready_ = true;
    const xcb_window_t root = ewmh_.screens[0]->root;
    for (int i = 0; i < kClientWindows; ++i) {
      const xcb_window_t w = xcb_generate_id(conn_);
      const std::int16_t x = static_cast<std::int16_t>(20 * (i % 10));
      const std::int16_t y = static_cast<std::int16_t>(30 * (i / 10));
      xcb_create_window(conn_, XCB_COPY_FROM_PARENT, w, root, x, y, 800, 600, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                        XCB_COPY_FROM_PARENT, 0, nullptr);
      const std::string cls =
          "bench-client-" + std::to_string(i) + std::string(1, '\0') + "BenchClient" + std::string(1, '\0');
      xcb_icccm_set_wm_class(conn_, w, static_cast<std::uint32_t>(cls.size()), cls.data());
      xcb_ewmh_set_wm_desktop(&ewmh_, w, 0);
      xcb_atom_t type = ewmh_._NET_WM_WINDOW_TYPE_NORMAL;
      xcb_ewmh_set_wm_window_type(&ewmh_, w, 1, &type);
      if (i % 7 == 0) {
        xcb_atom_t states[] = {ewmh_._NET_WM_STATE_MAXIMIZED_VERT, ewmh_._NET_WM_STATE_MAXIMIZED_HORZ};
        xcb_ewmh_set_wm_state(&ewmh_, w, 2, states);
      }
      const std::uint32_t extents[] = {1, 1, 24, 1};
      xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, w, ewmh_._NET_FRAME_EXTENTS, XCB_ATOM_CARDINAL, 32, 4, extents);
      xcb_map_window(conn_, w);
      windows_.push_back(w);
    }
    xcb_ewmh_set_client_list_stacking(&ewmh_, 0, static_cast<std::uint32_t>(windows_.size()), windows_.data());
    xcb_ewmh_set_current_desktop(&ewmh_, 0, 0);
    // The foreground window: one near the top, not covering the screen.
    xcb_ewmh_set_active_window(&ewmh_, 0, windows_[kClientWindows - 3]);
    xcb_aux_sync();
  }

  ~ClientWindows() {
    if (ewmh_ready_) {
      for (xcb_window_t w : windows_) xcb_destroy_window(conn_, w);
      const xcb_window_t root = ewmh_.screens[0]->root;
      xcb_delete_property(conn_, root, ewmh_._NET_CLIENT_LIST_STACKING);
      xcb_delete_property(conn_, root, ewmh_._NET_ACTIVE_WINDOW);
      xcb_flush(conn_);
      xcb_ewmh_connection_wipe(&ewmh_);
    }
    if (conn_) xcb_disconnect(conn_);
  }

  bool ready() const { return ewmh_ready_ && windows_.size() == kClientWindows; }
  xcb_window_t window(int i) const { return windows_[i]; }

 private:
  void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr)); }

  xcb_connection_t* conn_ = nullptr;
  xcb_ewmh_connection_t ewmh_{};
  bool ewmh_ready_ = false;
  std::vector<xcb_window_t> windows_;
};

}  // namespace bench_support
