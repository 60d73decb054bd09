/*
 * Builds the updater's state from what the caller hands over and derives the after-update flag
 * from the arguments; threads and handles keep their defaults.
 */
#include "updater/updater_state.hpp"

#include <utility>

#include "updater/update_notice.hpp"

namespace updater {

std::unique_ptr<UpdaterState> make_updater_state(const std::vector<std::string>& args,
                                                 base::Result<std::filesystem::path> program, FeedCheck check_feed,
                                                 ErrorReport report, platform::ProgramFiles files) {
  // Its atomic members rule out copying and moving, so the state is filled in place behind the
  // pointer.
  auto state = std::make_unique<UpdaterState>();
  state->after_update = has_after_update_arg(args);
  state->program = std::move(program);
  state->check_feed = std::move(check_feed);
  state->report = std::move(report);
  state->files = std::move(files);
  return state;
}

}  // namespace updater
