#pragma once
// The updater in the running program: its threads, its boxes, its log and
// the installation task on the UI thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "platform/stop_flag.hpp"
#include "shell/app.hpp"
#include "updater/install_task.hpp"
#include "updater/updater_state.hpp"

namespace updater {

inline constexpr std::chrono::seconds kPreviousProgramWait{10};

// A check thread, unless a check or an installation runs already. A build
// without an update service starts none; a manual check then reports
// "update_unavailable".
void start_update_check(shell::App& app, bool manual);

// A box of the program's own, shown on the UI thread while the calling
// thread waits for it; true only for a Yes. A loop that is stopping, or a
// raised `stop`, answers No.
bool update_message_box(shell::App& app, const std::string& text, bool question,
                        const std::shared_ptr<platform::StopFlag>& stop);

// Milliseconds since the user's last input; 0 when the system cannot say.
std::uint32_t idle_millis(shell::App& app);

// One line in "update.log"; never fails.
void append_update_log(shell::App& app, std::string_view message);

// The installation, on the UI thread.
void apply_program_update(shell::App& app, InstallTask task);

// Set-up after an update: notes the program being replaced, while it ends.
// Nothing without "--after-update".
void note_replaced_program(shell::App& app);
// Set-up after an update, once what may run beside the replaced program
// has: tells it that set-up finished, then runs `then` on the UI thread
// once it has ended (at most 10 s later), so what only one program may hold
// (the hotkey, the keyboard) is free; the loop runs meanwhile. The removal
// of the update's leftovers starts then too. With no program to wait for,
// `then` runs at once.
void after_replaced_program(shell::App& app, std::function<void()> then);

// The periodic thread (none without an update service); the system's
// reason when it cannot be started.
base::Status start_update_schedule(shell::App& app);

// At exit: every updater thread stopped and joined, each waited for no
// longer than `bound` (see join_at_exit).
void stop_updater(UpdaterState& state, std::chrono::milliseconds bound = platform::kExitJoinWait);

}  // namespace updater
