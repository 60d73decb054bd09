#pragma once
// The desktop layer on an X11 desktop. There is no Explorer here: the root
// window plays Progman, with a pseudo icon view and a pseudo WorkerW over
// the whole screen as its children, and "inside the WorkerW" means the
// window manager's below layer (kept below every normal window, on every
// workspace, out of the taskbar, never focused, letting the pointer
// through). This program's own windows are changed through GTK on the UI
// thread; every other window is only read, and every read goes through a
// private XCB connection of the calling thread, with each request's error
// checked, so no X error can end the process.
#include <memory>

#include "platform/desktop_layer.hpp"

namespace platform::linux_x11 {

std::unique_ptr<DesktopLayer> make_x11_desktop_layer();

}  // namespace platform::linux_x11
