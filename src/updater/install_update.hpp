#pragma once
// Installing a verified update in place of the running program: the new
// bytes beside it under ".update", the old file moved aside to ".old", the
// new one under the program's name, the new program started with
// "--after-update"; once it tells that its set-up finished, this one exits.
// Every failed step is undone so the old program stays in place, a new
// program that ends first (or never tells) included. The restarted program
// removes the leftovers.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "platform/program_files.hpp"
#include "updater/install_task.hpp"

namespace updater {

inline constexpr const char* kAfterUpdateArg = "--after-update";
inline constexpr const char* kStagedSuffix = ".update";
inline constexpr const char* kPreviousSuffix = ".old";
inline constexpr const char* kStagedFileMissing = "staged update file is missing";
// How long the new program has to finish its set-up before it is ended and
// the old one put back.
inline constexpr std::chrono::seconds kNewProgramReadyWait{60};

std::filesystem::path staged_path_of(const std::filesystem::path& program);
std::filesystem::path previous_path_of(const std::filesystem::path& program);

// What an installation reaches outside itself; each a seam for the tests.
struct InstallCalls {
  // The running program's file, as it was read at start.
  base::Result<std::filesystem::path> program = base::Result<std::filesystem::path>::failure("unknown");
  platform::ProgramFiles files;
  std::function<std::uint32_t()> idle_millis;
  std::function<std::int64_t()> unix_now;
  std::function<void(std::string_view message)> log;
  std::function<void(std::string_view line)> error_line;
  // The error reporter: the tank page and the tray's tooltip.
  std::function<void(std::string message)> report;
  // Takes the tank out of the desktop layer, keeping it hidden.
  std::function<base::Status()> close_wallpaper;
  // Asks the program to exit with code 0 for the restart; false when the
  // request could not be delivered.
  std::function<bool()> request_exit;
  // Runs `wait` off the UI thread, then `then` with its answer on the UI
  // thread (never, when the program is ending).
  std::function<void(std::function<platform::HandoverEnd(platform::StopFlag& stop)> wait,
                     std::function<void(platform::HandoverEnd)> then)>
      await;
};

// The installation task, on the UI thread; clears `in_progress` when done,
// which is after the new program told it runs, or after the old one was
// put back.
void apply_staged_update(std::atomic<bool>& in_progress, InstallTask task, const InstallCalls& calls);

// The restarted program's clean-up: the ".old" file, then any ".update",
// each tried up to 20 times 500 ms apart while it is there (the old
// process may hold its file a moment longer). `sleep` answers true when
// the program is stopping. Errors are dropped.
void remove_update_leftovers(const std::filesystem::path& program, const platform::ProgramFiles& files,
                             const std::function<bool(std::chrono::milliseconds)>& sleep);

}  // namespace updater
