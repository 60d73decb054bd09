/*
 * Ties the check and the installation to the running app: worker threads do the waiting, and what
 * touches boxes or the installation is posted to the UI loop. A check hands its task to that loop,
 * whose installation in turn gives the wait for the new program to another thread. Thread handles
 * live in UpdaterState, each in its own locked slot, which is how stop_updater finds them. In a
 * program started after an update, note_replaced_program has to run before after_replaced_program,
 * which waits for the process noted there.
 */
#include "updater/program_updater.hpp"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <utility>

#include "desktop/host_texts.hpp"
#include "desktop/language.hpp"
#include "desktop/state.hpp"
#include "platform/clock.hpp"
#include "platform/known_folders.hpp"
#include "platform/message_box.hpp"
#include "platform/session_state.hpp"
#include "updater/idle_threshold.hpp"
#include "updater/install_update.hpp"
#include "updater/update_check.hpp"
#include "updater/update_log.hpp"
#include "wallpaper/leave_desktop.hpp"

namespace updater {
namespace {

constexpr const char* kCheckThreadName = "marevo-update-check";
constexpr const char* kScheduleThreadName = "marevo-update-schedule";
constexpr const char* kLeftoversThreadName = "marevo-update-leftovers";
constexpr const char* kHandoverThreadName = "marevo-update-handover";
constexpr const char* kReplacedThreadName = "marevo-update-replaced";
// How often a thread waiting for a box or a program looks at its stop flag.
constexpr std::chrono::milliseconds kBoxStopPoll{100};

// Whole seconds, the unit in which a release's expires_at is compared: 1999 ms gives 1.
std::int64_t unix_now() { return static_cast<std::int64_t>(platform::unix_time_ms() / 1000); }

void write_error_line(std::string_view line) {
  // A string_view need not end in a zero byte, so the length goes along as the precision.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  std::fflush(stderr);
}

// The closure shares ownership of the flag, so it stays valid for as long as the closure does.
// True means the program is stopping.
std::function<bool(std::chrono::milliseconds)> sleeper(const std::shared_ptr<platform::StopFlag>& stop) {
  return [stop](std::chrono::milliseconds d) { return stop->wait_for(d); };
}

CheckCalls program_check_calls(shell::App& app, const std::shared_ptr<platform::StopFlag>& stop) {
  UpdaterState& state = app.state<UpdaterState>();
  CheckCalls calls;
  calls.check_feed = [&state, stop] { return state.check_feed(stop, StagingPlace{state.program, state.files}); };
  calls.box = [&app, stop](const std::string& text, bool question) {
    return update_message_box(app, text, question, stop);
  };
  calls.log = [&app](std::string_view message) { append_update_log(app, message); };
  calls.error_line = write_error_line;
  calls.idle_millis = [&app] { return idle_millis(app); };
  // Passed as a function, so the environment is read when the threshold is asked for, not when
  // this table is built.
  calls.idle_threshold = current_idle_threshold_millis;
  calls.unix_now = unix_now;
  calls.sleep = sleeper(stop);
  calls.language = [&app] { return desktop::ui_language(app.state<desktop::State>()); };
  calls.hand_over = [&app](InstallTask task) {
    // A closure must be copyable; the task is moved in once.
    auto held = std::make_shared<InstallTask>(std::move(task));
    return app.post([&app, held] { apply_program_update(app, std::move(*held)); });
  };
  return calls;
}

// apply_staged_update copies this table into the handover's closure, so its functions still run
// after that call has returned. They hold app and state by reference, and both must outlive them.
InstallCalls program_install_calls(shell::App& app) {
  UpdaterState& state = app.state<UpdaterState>();
  InstallCalls calls;
  calls.program = state.program;
  calls.files = state.files;
  calls.idle_millis = [&app] { return idle_millis(app); };
  calls.unix_now = unix_now;
  calls.log = [&app](std::string_view message) { append_update_log(app, message); };
  calls.error_line = write_error_line;
  calls.report = [&app, &state](std::string message) {
    // With no reporter set the message is dropped here; report_failure has by then written the
    // failure to the log and the error line.
    if (state.report) state.report(app, std::move(message));
  };
  calls.close_wallpaper = [&app] {
    desktop::State& desktop = app.state<desktop::State>();
    return wallpaper::close_wallpaper_session(app, desktop.wallpaper_session, desktop.cat_glass, true);
  };
  calls.request_exit = [&app, &state] {
    // Raised before the request, so whatever runs during the exit already sees it. It is not
    // lowered when the request fails, because finish_handover then ends the process itself.
    state.exiting_for_update.store(true);
    return app.request_exit(0);
  };
  calls.await = [&app, &state](std::function<platform::HandoverEnd(platform::StopFlag&)> wait,
                               std::function<void(platform::HandoverEnd)> then) {
    // The closure copies `wait` and `then` instead of moving them: the fallback below still needs
    // both when no thread starts.
    auto started = platform::start_stoppable_thread(
        kHandoverThreadName, [&app, wait, then](const std::shared_ptr<platform::StopFlag>& stop) {
          const platform::HandoverEnd outcome = wait(*stop);
          (void)app.post([then, outcome] { then(outcome); });
        });
    if (started) {
      *state.handover.lock() = std::move(started.value());
      return;
    }
    // Without a thread the wait holds the loop, bounded all the same.
    platform::StopFlag never;
    // Nothing raises `never`, so this returns when the new program is ready, has ended, or has
    // used up the 60 s of kNewProgramReadyWait.
    then(wait(never));
  };
  return calls;
}

// The removal of what the update left beside the program, once the
// program it replaced is gone.
void start_leftover_removal(UpdaterState& state) {
  // When no thread starts, the files simply stay; the next installation deletes an ".old" in its
  // way before it renames anything.
  if (!state.after_update || !state.program) return;
  auto started =
      platform::start_stoppable_thread(kLeftoversThreadName, [&state](const std::shared_ptr<platform::StopFlag>& stop) {
        remove_update_leftovers(state.program.value(), state.files, sleeper(stop));
      });
  if (started) *state.leftovers.lock() = std::move(started.value());
}

}  // namespace

void start_update_check(shell::App& app, bool manual) {
  UpdaterState& state = app.state<UpdaterState>();
  // A build without an update service has nothing to check: only the user
  // who asked is told so.
  if (!state.check_feed) {
    const std::uint8_t language = desktop::ui_language(app.state<desktop::State>());
    if (manual && state.report) state.report(app, std::string(desktop::ui_text(language, "update_unavailable")));
    return;
  }
  (void)begin_update_check(state.in_progress, [&app, &state, manual] {
    auto started = platform::start_stoppable_thread(
        kCheckThreadName, [&app, &state, manual](const std::shared_ptr<platform::StopFlag>& stop) {
          run_update_check(state.in_progress, program_check_calls(app, stop), manual);
        });
    // False tells begin_update_check that no thread has taken the check on.
    if (!started) return false;
    // The check before has ended: the flag was clear.
    *state.check.lock() = std::move(started.value());
    return true;
  });
}

// Not for the UI thread: the box is shown by a posted closure, which could not run while that same
// thread waits here for the answer.
bool update_message_box(shell::App& app, const std::string& text, bool question,
                        const std::shared_ptr<platform::StopFlag>& stop) {
  // Shared between the caller and the box, since a stop lets the caller return while the box is
  // still open; a late answer then still has somewhere to go.
  struct Wait {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<bool> answer;
    bool abandoned = false;
  };
  auto wait = std::make_shared<Wait>();
  platform::MessageBoxRequest request{"Marevo", text, question};
  const bool posted = app.post([&app, wait, request] {
    {
      std::lock_guard<std::mutex> g(wait->mutex);
      // The caller gave up before the box's turn came, so none is shown.
      if (wait->abandoned) return;
    }
    app.state<platform::MessageBoxes>().show(request, [wait](bool yes) {
      std::lock_guard<std::mutex> g(wait->mutex);
      wait->answer = yes;
      wait->answered.notify_all();
    });
  });
  if (!posted) return false;
  std::unique_lock<std::mutex> l(wait->mutex);
  // The answer is tested before the stop flag, so one already given counts even if a stop was
  // raised meanwhile.
  while (!wait->answer) {
    if (stop && stop->is_set()) {
      wait->abandoned = true;
      return false;
    }
    // Raising the stop flag does not wake this condition, hence the short slices: a stop is
    // noticed after about 100 ms. The mutex is free during the wait, so the box can store its
    // answer.
    wait->answered.wait_for(l, kBoxStopPoll);
  }
  return *wait->answer;
}

std::uint32_t idle_millis(shell::App& app) {
  platform::OsResult<std::uint32_t> idle = app.state<platform::SessionState>().millis_since_input();
  // Zero reads as input just now, so an unknown idle time puts an automatic installation off: with
  // the default threshold, 0 < 240000 ends it.
  return idle ? idle.value() : 0;
}

void append_update_log(shell::App& app, std::string_view message) {
  std::optional<std::filesystem::path> path = update_log_path(platform::roaming_env_root(), app.context().identifier);
  if (!path) return;
  // This is the overload that takes a path, not a call back into this function.
  append_update_log(*path, update_log_line(unix_now(), app.context().version, message));
}

void apply_program_update(shell::App& app, InstallTask task) {
  apply_staged_update(app.state<UpdaterState>().in_progress, std::move(task), program_install_calls(app));
}

void note_replaced_program(shell::App& app) {
  UpdaterState& state = app.state<UpdaterState>();
  if (!state.after_update || !state.program) return;
  // Its file's name tells it: noted before the leftovers' removal deletes it.
  *state.previous.lock() = platform::parent_running(previous_path_of(state.program.value()));
}

void after_replaced_program(shell::App& app, std::function<void()> then) {
  UpdaterState& state = app.state<UpdaterState>();
  // The sign goes out before any waiting. The old program exits only after receiving it, so
  // waiting first would leave each program waiting for the other until the 10 s here ran out.
  if (auto sign = state.ready_sign.lock(); sign->has_value()) {
    (*sign)->send();
    sign->reset();
  }
  // Taking the handle out empties the slot, so a second call would find nothing to wait for and
  // run `then` at once.
  std::optional<platform::ProcessHandle> previous = std::exchange(*state.previous.lock(), std::nullopt);
  if (!previous) {
    start_leftover_removal(state);
    return then();
  }
  // Shared because the thread's closure must be copyable and the fallback below uses the same
  // handle.
  auto handle = std::make_shared<platform::ProcessHandle>(std::move(*previous));
  auto started = platform::start_stoppable_thread(
      kReplacedThreadName, [&app, &state, handle, then](const std::shared_ptr<platform::StopFlag>& stop) {
        const auto until = platform::monotonic_now() + kPreviousProgramWait;
        // Ends when the old program is gone or after 10 s, and goes on in both cases. A stop
        // leaves without running `then`.
        while (!handle->wait_for_end(kBoxStopPoll) && platform::monotonic_now() < until)
          if (stop->is_set()) return;
        // Needed besides the test in the loop, which is skipped when the old program ends in the
        // same slice as the stop.
        if (stop->is_set()) return;
        (void)app.post([&state, then] {
          // If the old program outlived the 10 s, the removal's own retries still give it 19
          // pauses of 500 ms, 9.5 s for each file.
          start_leftover_removal(state);
          then();
        });
      });
  if (started) {
    *state.replaced.lock() = std::move(started.value());
    return;
  }
  // Without a thread the wait holds the loop, bounded all the same.
  (void)handle->wait_for_end(kPreviousProgramWait);
  start_leftover_removal(state);
  then();
}

base::Status start_update_schedule(shell::App& app) {
  // Having no service counts as success, so the caller sees no error in such a build.
  if (!app.state<UpdaterState>().check_feed) return base::Status::success();
  auto started =
      platform::start_stoppable_thread(kScheduleThreadName, [&app](const std::shared_ptr<platform::StopFlag>& stop) {
        // Called on the schedule's thread, which is not held up by a download: the check gets a
        // thread of its own.
        update_schedule_loop(sleeper(stop), [&app] { start_update_check(app, false); });
      });
  if (!started) return base::Status::failure(started.error());
  *app.state<UpdaterState>().schedule.lock() = std::move(started.value());
  return base::Status::success();
}

// The bound holds for each join separately and they run one after another, so the whole may take
// up to five times `bound`.
void stop_updater(UpdaterState& state, std::chrono::milliseconds bound) {
  // The schedule first, so it starts no check while the others end.
  (void)platform::join_at_exit(*state.schedule.lock(), "update schedule thread", bound);
  (void)platform::join_at_exit(*state.check.lock(), "update check thread", bound);
  (void)platform::join_at_exit(*state.handover.lock(), "update handover thread", bound);
  (void)platform::join_at_exit(*state.replaced.lock(), "wait for the replaced program", bound);
  (void)platform::join_at_exit(*state.leftovers.lock(), "update leftovers thread", bound);
}

}  // namespace updater
