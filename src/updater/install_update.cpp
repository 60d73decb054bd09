#include "updater/install_update.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "desktop/host_texts.hpp"

namespace updater {
namespace {

constexpr int kLeftoverTries = 20;
constexpr std::chrono::milliseconds kLeftoverPause{500};

std::filesystem::path with_suffix(const std::filesystem::path& program, const char* suffix) {
  std::filesystem::path p = program;
  p += suffix;
  return p;
}

// The old file back under the program's name, after the new one took it:
// the new bytes go back under ".update" first; the first failed rename.
base::Status put_old_program_back(const std::filesystem::path& program, const platform::ProgramFiles& f) {
  base::Status back = f.rename(program, staged_path_of(program));
  if (back) back = f.rename(previous_path_of(program), program);
  return back;
}

// The text of a failed step after its undo: the step's own error, and the
// undo's when that failed too.
std::string with_rollback(const std::string& error, const base::Status& rollback) {
  if (rollback) return error;
  return error + "; rollback: " + rollback.error();
}

// Everything from the expiry check to the new program's start, each
// failed step undone; the failure text, or the new program once it runs.
base::Result<platform::StartedProgram> replace_program(const InstallTask& task, const InstallCalls& calls) {
  using Started = base::Result<platform::StartedProgram>;
  if (task.update.expires_at < calls.unix_now()) return Started::failure("staged update expired");
  if (!calls.program) return Started::failure(calls.program.error());
  const std::filesystem::path& program = calls.program.value();
  const std::filesystem::path staged = staged_path_of(program);
  const std::filesystem::path previous = previous_path_of(program);
  const platform::ProgramFiles& f = calls.files;
  // Whoever may write in the folder could swap the new file before it runs.
  if (base::Status folder = f.check_private_folder(program.parent_path()); !folder)
    return Started::failure(folder.error());

  auto fail = [&](std::string error) {
    (void)f.remove(staged);
    return Started::failure(std::move(error));
  };
  // The release was written under ".update" as it downloaded and checked
  // there; nothing else is taken for it.
  if (task.update.file.path() != staged || !f.exists(staged)) return fail(std::string(kStagedFileMissing));
  if (f.exists(previous))
    if (base::Status removed = f.remove(previous); !removed) return fail(removed.error());
  if (base::Status aside = f.rename(program, previous); !aside) return fail(aside.error());
  if (base::Status in_place = f.rename(staged, program); !in_place)
    return fail(with_rollback(in_place.error(), f.rename(previous, program)));
  // The name ".update" no longer holds the release; a way back puts it
  // there again and deletes it then.
  task.update.file.keep();
  base::Result<platform::StartedProgram> started = f.spawn(program, {kAfterUpdateArg});
  if (!started) return fail(with_rollback(started.error(), put_old_program_back(program, f)));
  return started;
}

// Waits for the new program's sign; one that never gives it is ended.
platform::HandoverEnd await_new_program(const platform::StartedProgram& started, platform::StopFlag& stop) {
  platform::HandoverEnd outcome = started.wait_until_ready(kNewProgramReadyWait, stop);
  if (outcome.kind == platform::HandoverEnd::Kind::timed_out) started.end();
  return outcome;
}

std::string why_not_ready(const platform::HandoverEnd& outcome) {
  if (outcome.kind == platform::HandoverEnd::Kind::ended)
    return "new program ended before it was ready (" + outcome.detail + ")";
  return "new program was not ready within " + std::to_string(kNewProgramReadyWait.count()) + " s";
}

void report_failure(const std::string& text, bool manual, std::uint8_t language, const InstallCalls& calls) {
  calls.log("install failed: " + text);
  calls.error_line("Marevo: update install: " + text);
  if (manual) calls.report(std::string(desktop::ui_text(language, "update_failed")));
}

// The end of the handover, on the UI thread: this program exits once the
// new one runs, and takes its place back when it does not.
void finish_handover(std::atomic<bool>& in_progress, const InstallTask& task, const InstallCalls& calls,
                     const platform::HandoverEnd& outcome) {
  auto end = [&] { in_progress.store(false, std::memory_order_release); };
  using Kind = platform::HandoverEnd::Kind;
  // The program is ending anyway: the new one carries on without it.
  if (outcome.kind == Kind::stopped) return end();
  if (outcome.kind != Kind::ready) {
    const std::filesystem::path& program = calls.program.value();
    const std::string text = with_rollback(why_not_ready(outcome), put_old_program_back(program, calls.files));
    (void)calls.files.remove(staged_path_of(program));
    report_failure(text, task.manual, task.language, calls);
    return end();
  }
  calls.log("installed " + task.update.version + ", restarting");
  // The new program already runs: this one ends whether or not the tank
  // could leave the desktop layer.
  if (base::Status closed = calls.close_wallpaper(); !closed)
    calls.error_line("Marevo: update shutdown: " + closed.error());
  if (!calls.request_exit()) {
    std::fflush(nullptr);
    std::_Exit(0);
  }
  end();
}

}  // namespace

std::filesystem::path staged_path_of(const std::filesystem::path& program) {
  return with_suffix(program, kStagedSuffix);
}

std::filesystem::path previous_path_of(const std::filesystem::path& program) {
  return with_suffix(program, kPreviousSuffix);
}

void apply_staged_update(std::atomic<bool>& in_progress, InstallTask task, const InstallCalls& calls) {
  // The user came back while the task waited its turn: the next periodic
  // check finds the release again.
  // A staged file not installed is deleted before the next check may start
  // and stage its own.
  auto end = [&] {
    task.update.file = {};
    in_progress.store(false, std::memory_order_release);
  };
  if (!task.manual && calls.idle_millis() < task.idle_threshold_ms) return end();
  base::Result<platform::StartedProgram> started = replace_program(task, calls);
  if (!started) {
    report_failure(started.error(), task.manual, task.language, calls);
    return end();
  }
  auto held = std::make_shared<InstallTask>(std::move(task));
  calls.await(
      [program = std::move(started.value())](platform::StopFlag& stop) { return await_new_program(program, stop); },
      [&in_progress, held, calls](platform::HandoverEnd outcome) {
        finish_handover(in_progress, *held, calls, outcome);
      });
}

void remove_update_leftovers(const std::filesystem::path& program, const platform::ProgramFiles& files,
                             const std::function<bool(std::chrono::milliseconds)>& sleep) {
  for (const std::filesystem::path& leftover : {previous_path_of(program), staged_path_of(program)}) {
    for (int attempt = 1; files.exists(leftover); ++attempt) {
      if (files.remove(leftover) || attempt == kLeftoverTries) break;
      if (sleep(kLeftoverPause)) return;
    }
  }
}

}  // namespace updater
