#pragma once
// The updater's managed state: its flags, its threads (stopped and joined
// at exit), and what the application gives it at start.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/guarded.hpp"
#include "base/result.hpp"
#include "platform/previous_process.hpp"
#include "platform/program_files.hpp"
#include "platform/program_handover.hpp"
#include "platform/stop_flag.hpp"
#include "platform/stoppable_thread.hpp"
#include "updater/staged_update.hpp"
#include "updater/update_feed.hpp"

namespace shell {
class App;
}

namespace updater {

// One look at the feed, a release written to `staging` as it downloads;
// transfers end early once `stop` is raised. Empty in a build without an
// update service.
using FeedCheck =
    std::function<FeedOutcome(const std::shared_ptr<platform::StopFlag>& stop, const StagingPlace& staging)>;
// The application's error reporter.
using ErrorReport = std::function<void(shell::App&, std::string message)>;

struct UpdaterState {
  // Set while a check or its installation runs.
  std::atomic<bool> in_progress{false};
  // Set the first time the update notice is handed out.
  std::atomic<bool> notice_taken{false};
  // Set when the installer asks for the exit: it goes ahead even when the
  // tank cannot leave the desktop layer, as the new program already runs.
  std::atomic<bool> exiting_for_update{false};
  // Whether this process was started by an update; fixed at start.
  bool after_update = false;
  // The running program's file, read once at start: after the update moved
  // it aside, the system would name the ".old" file instead.
  base::Result<std::filesystem::path> program = base::Result<std::filesystem::path>::failure("unknown");
  FeedCheck check_feed;
  ErrorReport report;
  platform::ProgramFiles files;

  base::Guarded<platform::StoppableThread> schedule{"update schedule"};
  base::Guarded<platform::StoppableThread> check{"update check"};
  base::Guarded<platform::StoppableThread> leftovers{"update leftovers"};
  // The wait for the new program an installation started.
  base::Guarded<platform::StoppableThread> handover{"update handover"};
  // The wait for the program this one replaced to end.
  base::Guarded<platform::StoppableThread> replaced{"replaced program"};
  // The program this one replaced, while it is still ending.
  base::Guarded<std::optional<platform::ProcessHandle>> previous{"previous program"};
  // After an update: how this program tells the one it replaces that its
  // set-up finished; taken from the environment at start.
  base::Guarded<std::optional<platform::ReadySign>> ready_sign{"ready sign"};
};

std::unique_ptr<UpdaterState> make_updater_state(const std::vector<std::string>& args,
                                                 base::Result<std::filesystem::path> program, FeedCheck check_feed,
                                                 ErrorReport report,
                                                 platform::ProgramFiles files = platform::system_program_files());

}  // namespace updater
