#include "updater/install_update.hpp"

#include <cstdio>
#include <cstdlib>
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

// The text of a failed step after its undo: the step's own error, and the
// undo's when that failed too.
std::string with_rollback(const std::string& error, const base::Status& rollback) {
  if (rollback) return error;
  return error + "; rollback: " + rollback.error();
}

// Everything from the expiry check to the new program's start, each
// failed step undone; the failure text, or success once the new program
// runs.
base::Status replace_program(const InstallTask& task, const InstallCalls& calls) {
  if (task.update.expires_at < calls.unix_now()) return base::Status::failure("staged update expired");
  if (!calls.program) return base::Status::failure(calls.program.error());
  const std::filesystem::path& program = calls.program.value();
  const std::filesystem::path staged = staged_path_of(program);
  const std::filesystem::path previous = previous_path_of(program);
  const platform::ProgramFiles& f = calls.files;
  // Whoever may write in the folder could swap the new file before it runs.
  if (base::Status folder = f.check_private_folder(program.parent_path()); !folder) return folder;

  auto fail = [&](std::string error) {
    (void)f.remove(staged);
    return base::Status::failure(std::move(error));
  };
  if (f.exists(staged)) (void)f.remove(staged);
  if (base::Status written = f.write_new(staged, task.update.bytes, program); !written) return fail(written.error());
  if (f.exists(previous))
    if (base::Status removed = f.remove(previous); !removed) return fail(removed.error());
  if (base::Status aside = f.rename(program, previous); !aside) return fail(aside.error());
  if (base::Status in_place = f.rename(staged, program); !in_place)
    return fail(with_rollback(in_place.error(), f.rename(previous, program)));
  if (base::Status started = f.spawn(program, {kAfterUpdateArg}); !started) {
    base::Status back = f.rename(program, staged);
    if (back) back = f.rename(previous, program);
    return fail(with_rollback(started.error(), back));
  }
  return base::Status::success();
}

}  // namespace

std::filesystem::path staged_path_of(const std::filesystem::path& program) {
  return with_suffix(program, kStagedSuffix);
}

std::filesystem::path previous_path_of(const std::filesystem::path& program) {
  return with_suffix(program, kPreviousSuffix);
}

void apply_staged_update(std::atomic<bool>& in_progress, InstallTask task, const InstallCalls& calls) {
  auto end = [&] { in_progress.store(false, std::memory_order_release); };
  // The user came back while the task waited its turn: the next periodic
  // check finds the release again.
  if (!task.manual && calls.idle_millis() < task.idle_threshold_ms) return end();
  if (base::Status replaced = replace_program(task, calls); !replaced) {
    calls.log("install failed: " + replaced.error());
    calls.error_line("Marevo: update install: " + replaced.error());
    if (task.manual) calls.report(std::string(desktop::ui_text(task.language, "update_failed")));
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
