#pragma once
// The monitors of the X display GTK has opened: GDK's monitor list, with
// each work area taken from the window manager's _NET_WORKAREA when one
// sets it, else the whole monitor. Reads run on the UI thread.
#include <memory>

#include "platform/monitors.hpp"

namespace platform::linux_x11 {

std::unique_ptr<Monitors> make_x11_monitors();

}  // namespace platform::linux_x11
