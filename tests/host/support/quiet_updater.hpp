#pragma once
// What set-up and the tray's update item look up, for host tests: boxes
// nobody sees (questions answered No unless scripted), and the updater of a
// build without an update service.
#include <memory>
#include <utility>

#include "platform/message_box.hpp"
#include "platform/program_files.hpp"
#include "platform/sim/scripted_message_boxes.hpp"
#include "shell/managed_state.hpp"
#include "updater/updater_state.hpp"

namespace test_support {

inline void manage_quiet_updater(shell::ManagedStates& states) {
  states.manage<platform::MessageBoxes>(std::make_unique<platform::sim::ScriptedMessageBoxes>());
  states.manage(updater::make_updater_state({}, base::Result<std::filesystem::path>::failure("no program file"),
                                            updater::FeedCheck{}, {}));
}

}  // namespace test_support
