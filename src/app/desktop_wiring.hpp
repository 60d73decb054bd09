#pragma once
// The desktop state with the calls it makes into the subsystems above it
// (the studio's placement beside the tank), handed in once here, where
// both are in sight.
#include <memory>

#include "desktop/state.hpp"

namespace app {

// A new desktop state with its calls above the desktop set.
std::unique_ptr<desktop::State> make_desktop_state();

}  // namespace app
