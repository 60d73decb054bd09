#pragma once
// The shell's windows as windows of a simulated desktop: when the desktop
// layer is the simulation (the browser shell's virtual desktop, host
// tests), each of the application's windows is a top-level window of this
// program there, found by its native handle, with the rectangle and
// visibility the shell keeps for it.
#include "platform/sim/sim_desktop_layer.hpp"
#include "shell/app.hpp"

namespace shell {

// How the simulation reaches `app`'s windows: on the UI thread, and from
// any thread for a window it meets the first time.
platform::sim::OwnWindows own_windows_of(App& app);

// Binds the application's windows to its desktop layer when that layer is
// the simulation; does nothing for a real one.
void bind_own_windows(App& app);

}  // namespace shell
