#pragma once
// The simulated desktop layer for host tests: registered as the program's
// desktop layer, with the test application's windows as top-level windows
// of this program in it once bound; the simulated session beside it.
#include <memory>

#include "platform/desktop_layer.hpp"
#include "platform/session_state.hpp"
#include "platform/sim/sim_desktop_layer.hpp"
#include "platform/sim/sim_session_state.hpp"
#include "shell/app.hpp"
#include "shell/managed_state.hpp"
#include "shell/own_windows.hpp"

namespace test_support {

inline platform::sim::SimDesktopLayer& manage_sim_desktop(shell::ManagedStates& states,
                                                          platform::sim::SimDesktopConfig config = {}) {
  states.manage<platform::SessionState>(std::make_unique<platform::sim::SimSessionState>());
  return static_cast<platform::sim::SimDesktopLayer&>(
      states.manage<platform::DesktopLayer>(std::make_unique<platform::sim::SimDesktopLayer>(std::move(config))));
}

inline platform::sim::SimSessionState& sim_session(shell::ManagedStates& states) {
  return static_cast<platform::sim::SimSessionState&>(states.get<platform::SessionState>());
}

// After the application exists: its windows join the simulated desktop.
inline void bind_sim_desktop(shell::App& app) { shell::bind_own_windows(app); }

}  // namespace test_support
