#pragma once
// When the program looks for an update and what the user sees: a check
// every four hours and on request, one at a time; a manual check asks
// before it looks and before it installs, an automatic one waits until the
// user has left the computer alone. Every step is logged.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "updater/install_task.hpp"
#include "updater/staged_update.hpp"

namespace updater {

inline constexpr std::chrono::seconds kFirstCheckDelay{45};
inline constexpr std::chrono::seconds kCheckPeriod{14400};
inline constexpr std::chrono::seconds kIdlePoll{5};

// What a check reaches outside itself; each a seam for the tests.
struct CheckCalls {
  // One look at the feed, the download and its verification.
  std::function<FeedOutcome()> check_feed;
  // A box with `text`; true only when a question was answered Yes.
  std::function<bool(const std::string& text, bool question)> box;
  std::function<void(std::string_view message)> log;
  // One line on the error stream.
  std::function<void(std::string_view line)> error_line;
  std::function<std::uint32_t()> idle_millis;
  std::function<std::uint32_t()> idle_threshold;
  std::function<std::int64_t()> unix_now;
  // Sleeps; true when the program is stopping instead.
  std::function<bool(std::chrono::milliseconds)> sleep;
  // The language of the host texts now.
  std::function<std::uint8_t()> language;
  // Posts the installation to the UI thread; false when it cannot be.
  std::function<bool(InstallTask)> hand_over;
};

// The body of a check thread. `in_progress` was set by its start; it is
// cleared at the end unless the installation was handed over, which then
// clears it.
void run_update_check(std::atomic<bool>& in_progress, const CheckCalls& calls, bool manual);

// Sets the in-progress flag and starts a check through `start_thread`;
// nothing when a check or an installation already runs. A thread that
// cannot be started clears the flag again. True when a check started.
bool begin_update_check(std::atomic<bool>& in_progress, const std::function<bool()>& start_thread);

// The body of the periodic thread: 45 s, then a check every 4 hours, until
// `sleep` says the program is stopping.
void update_schedule_loop(const std::function<bool(std::chrono::milliseconds)>& sleep,
                          const std::function<void()>& start_check);

}  // namespace updater
