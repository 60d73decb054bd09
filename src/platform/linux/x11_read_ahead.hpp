#pragma once
// Requests sent before the calls that read their answers: every read of the
// X server waits for its answer, so a thread about to read much of a few
// windows asks it all at once and waits about once. Kept per connection
// (per thread); what was asked ahead and never read is dropped.
#include <xcb/xcb.h>

#include <optional>
#include <vector>

#include "platform/linux/x11_connection.hpp"

namespace platform::linux_x11 {

// What is asked, of one window or of the root.
enum class Ask {
  attributes,
  geometry,
  translate,
  tree,
  net_wm_state,
  icccm_state,
  pid,
  wm_class,
  window_type,
  wm_desktop,
  frame_extents,
  opacity,
  shape_extents,
  current_desktop,
  active_window,
  stacking,
  monitors,
  workarea,
};

// Drops what was asked ahead and not read, then asks what the desktop
// layer's reads of `windows` and of the desktop will ask.
void read_ahead(XConnection& x, const std::vector<xcb_window_t>& windows);

// The sequence of the request `ask` of `window` sent ahead, taken out (each
// is read once); none when it was not asked ahead.
std::optional<unsigned> take_asked(XConnection& x, Ask ask, xcb_window_t window);

// The cookie of the request asked ahead, else of the one `send` sends now.
template <class Cookie, class Send>
Cookie asked(XConnection& x, Ask ask, xcb_window_t window, Send send) {
  if (std::optional<unsigned> sequence = take_asked(x, ask, window)) return Cookie{*sequence};
  return send();
}

}  // namespace platform::linux_x11
