/*
 * Sends a batch of X requests without waiting and files each sequence number under its kind and
 * window, so that later reads collect answers already on their way. read_ahead first drops what
 * the last batch left, then asks about the desktop and each window and flushes; take_asked hands
 * the numbers out in the order they were sent. The numbers live in asked_ahead of the connection
 * passed in and mean nothing on another one.
 */
#include "platform/linux/x11_read_ahead.hpp"

#include <xcb/randr.h>
#include <xcb/shape.h>
#include <xcb/xcb_icccm.h>

namespace platform::linux_x11 {
namespace {

void keep(XConnection& x, Ask ask, xcb_window_t window, unsigned sequence) {
  x.asked_ahead[{static_cast<int>(ask), window}].push_back(sequence);
}

// As often as one judging of a window reads each (visibility, state,
// process, class, workspace, style, blending, frame, placement, parent).
void ask_of_window(XConnection& x, xcb_window_t w) {
  // An answer can be collected once, so four reads need four requests; a fifth finds none queued
  // and has to send its own.
  for (int i = 0; i < 4; ++i) keep(x, Ask::attributes, w, xcb_get_window_attributes(x.c, w).sequence);
  for (int i = 0; i < 4; ++i) keep(x, Ask::geometry, w, xcb_get_geometry(x.c, w).sequence);
  for (int i = 0; i < 2; ++i) {
    keep(x, Ask::translate, w, xcb_translate_coordinates(x.c, w, x.root, 0, 0).sequence);
    keep(x, Ask::net_wm_state, w, xcb_ewmh_get_wm_state(&x.ewmh, w).sequence);
    // Asking for atom None would only bring back an error.
    if (x.wm_state != XCB_ATOM_NONE)
      keep(x, Ask::icccm_state, w, xcb_get_property(x.c, 0, w, x.wm_state, x.wm_state, 0, 2).sequence);
    if (x.opacity != XCB_ATOM_NONE)
      keep(x, Ask::opacity, w, xcb_get_property(x.c, 0, w, x.opacity, XCB_ATOM_CARDINAL, 0, 1).sequence);
    // xcb shuts the whole connection down when a request of an absent extension is sent on it.
    if (x.shape) keep(x, Ask::shape_extents, w, xcb_shape_query_extents(x.c, w).sequence);
  }
  keep(x, Ask::tree, w, xcb_query_tree(x.c, w).sequence);
  keep(x, Ask::pid, w, xcb_ewmh_get_wm_pid(&x.ewmh, w).sequence);
  keep(x, Ask::wm_class, w, xcb_icccm_get_wm_class(x.c, w).sequence);
  keep(x, Ask::window_type, w, xcb_ewmh_get_wm_window_type(&x.ewmh, w).sequence);
  keep(x, Ask::wm_desktop, w, xcb_ewmh_get_wm_desktop(&x.ewmh, w).sequence);
  keep(x, Ask::frame_extents, w, xcb_ewmh_get_frame_extents(&x.ewmh, w).sequence);
  // Each workspace test reads the current workspace again.
  keep(x, Ask::current_desktop, x.root, xcb_ewmh_get_current_desktop(&x.ewmh, x.screen).sequence);
}

void ask_of_desktop(XConnection& x) {
  keep(x, Ask::active_window, x.root, xcb_ewmh_get_active_window(&x.ewmh, x.screen).sequence);
  keep(x, Ask::stacking, x.root, xcb_ewmh_get_client_list_stacking(&x.ewmh, x.screen).sequence);
  if (x.randr) keep(x, Ask::monitors, x.root, xcb_randr_get_monitors(x.c, x.root, 1).sequence);
  keep(x, Ask::workarea, x.root, xcb_ewmh_get_workarea(&x.ewmh, x.screen).sequence);
  keep(x, Ask::current_desktop, x.root, xcb_ewmh_get_current_desktop(&x.ewmh, x.screen).sequence);
}

}  // namespace

void read_ahead(XConnection& x, const std::vector<xcb_window_t>& windows) {
  // Clearing the map alone would leave the unread replies held by xcb until the connection closes.
  for (const auto& [key, sequences] : x.asked_ahead)
    for (unsigned sequence : sequences) xcb_discard_reply(x.c, sequence);
  x.asked_ahead.clear();
  if (windows.empty()) return;
  ask_of_desktop(x);
  for (xcb_window_t w : windows) ask_of_window(x, w);
  xcb_flush(x.c);
}

std::optional<unsigned> take_asked(XConnection& x, Ask ask, xcb_window_t window) {
  auto it = x.asked_ahead.find({static_cast<int>(ask), window});
  if (it == x.asked_ahead.end()) return std::nullopt;
  const unsigned sequence = it->second.front();
  it->second.pop_front();
  // Erasing an emptied queue keeps front() above valid: a key that is found has at least one
  // sequence.
  if (it->second.empty()) x.asked_ahead.erase(it);
  return sequence;
}

}  // namespace platform::linux_x11
