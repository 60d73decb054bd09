/*
 * Hands the studio's placement function to a new desktop state, which the caller owns.
 */
#include "app/desktop_wiring.hpp"

#include "studio/studio_placement.hpp"

namespace app {

std::unique_ptr<desktop::State> make_desktop_state() {
  auto state = std::make_unique<desktop::State>();
  state->place_studio = studio::place_studio_beside_tank;
  return state;
}

}  // namespace app
