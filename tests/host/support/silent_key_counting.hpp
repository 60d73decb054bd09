#pragma once
// What set-up's key counting looks up, with a key source that never sees a
// key, so set-up in host tests starts no X connection.
#include <memory>

#include "cloud/cloud_bridge.hpp"
#include "economy/typing_counter/typing_counter.hpp"
#include "platform/key_source.hpp"
#include "shell/managed_state.hpp"

namespace test_support {

inline void manage_silent_key_counting(shell::ManagedStates& states) {
  states.manage(typing_counter::make_key_counter_slot());
  states.manage(cloud::make_cloud_bridge());
  states.manage(std::make_unique<typing_counter::KeySourceChoice>(
      typing_counter::KeySourceChoice{[] { return std::shared_ptr(platform::make_silent_key_source()); }}));
}

}  // namespace test_support
