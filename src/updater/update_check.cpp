#include "updater/update_check.hpp"

#include <utility>
#include <variant>

#include "desktop/host_texts.hpp"
#include "updater/version_text.hpp"

namespace updater {
namespace {

// False when the update is not to be installed: the user declined, it
// expired while waiting, or the program is stopping.
bool ready_to_install(const CheckCalls& calls, const StagedUpdate& update, std::uint32_t threshold, bool manual,
                      std::uint8_t language) {
  if (manual) {
    const std::string text = with_version(desktop::ui_text(language, "update_install"), update.version);
    return calls.box(text, true);
  }
  calls.log(update.version + " staged, waiting for idle");
  while (update.expires_at >= calls.unix_now() && calls.idle_millis() < threshold)
    if (calls.sleep(kIdlePoll)) return false;
  if (update.expires_at < calls.unix_now()) {
    calls.log("staged update expired before idle");
    return false;
  }
  return true;
}

}  // namespace

void run_update_check(std::atomic<bool>& in_progress, const CheckCalls& calls, bool manual) {
  const std::uint8_t language = calls.language();
  FeedOutcome outcome;
  // A staged file not handed over is deleted before the next check may
  // start and stage its own.
  auto end = [&] {
    outcome = UpToDate{};
    in_progress.store(false, std::memory_order_release);
  };
  if (manual && !calls.box(std::string(desktop::ui_text(language, "update_confirm")), true)) return end();
  calls.log(manual ? "check (manual)" : "check (auto)");
  outcome = calls.check_feed();
  if (const auto* error = std::get_if<FeedError>(&outcome)) {
    calls.log("failed: " + error->text);
    calls.error_line("Marevo: update check: " + error->text);
    if (manual) calls.box(std::string(desktop::ui_text(language, "update_failed")), false);
    return end();
  }
  if (std::holds_alternative<UpToDate>(outcome)) {
    calls.log("up to date");
    if (manual) calls.box(std::string(desktop::ui_text(language, "update_current")), false);
    return end();
  }
  auto& update = std::get<StagedUpdate>(outcome);
  calls.log("found " + update.version + " and verified");
  const std::uint32_t threshold = calls.idle_threshold();
  if (!ready_to_install(calls, update, threshold, manual, language)) return end();
  // From here the installation clears the flag, or nobody will run it.
  if (!calls.hand_over(InstallTask{std::move(update), threshold, manual, language})) end();
}

bool begin_update_check(std::atomic<bool>& in_progress, const std::function<bool()>& start_thread) {
  if (in_progress.exchange(true, std::memory_order_acq_rel)) return false;
  if (start_thread()) return true;
  in_progress.store(false, std::memory_order_release);
  return false;
}

void update_schedule_loop(const std::function<bool(std::chrono::milliseconds)>& sleep,
                          const std::function<void()>& start_check) {
  if (sleep(kFirstCheckDelay)) return;
  do start_check();
  while (!sleep(kCheckPeriod));
}

}  // namespace updater
