// The simulated desktop's scripted failures, after-call actions and call
// log, and the system's texts for the error codes it reports.
#include <memory>
#include <utility>

#include "platform/sim/sim_desktop_internal.hpp"

namespace platform::sim {

std::string system_error_text(int code) {
  // The shared texts come first; the switch is reached only for codes that lookup has no text for.
  if (const std::string_view shared = shared_error_text(code); !shared.empty()) return std::string(shared);
  switch (code) {
    case 0:
      return "The operation completed successfully.";
    case 6:
      return "The handle is invalid.";
    case 8:
      return "Not enough memory resources are available to process this command.";
    case 1460:
      return "This operation returned because the timeout period expired.";
    default:
      return "Unknown error (" + std::to_string(code) + ").";
  }
}

// Copies the call's after-call actions into pending, so they run once the caller's Scope has
// released the mutex and may call the layer themselves.
void SimDesktopLayer::log(const std::string& call, WindowHandle window, Pending& pending) {
  ++counts_[call];
  log_.push_back({call, window});
  if (auto it = after_calls_.find(call); it != after_calls_.end())
    for (const auto& action : it->second) pending.actions.push_back([action, window] { action(window); });
}

// Every matching entry counts this call, even when an earlier one has already supplied the error,
// so one call can use up two entries; the first that fires is reported. With nth 3 the first two
// calls pass, the third fails and the entry is erased.
std::optional<OsError> SimDesktopLayer::take_failure(const std::string& call, WindowHandle window) {
  std::optional<OsError> due;
  for (auto it = failures_.begin(); it != failures_.end();) {
    SimFailure& f = it->failure;
    if (f.call != call || (f.window != 0 && f.window != window)) {
      ++it;
      continue;
    }
    ++it->seen;
    bool fires = false;
    bool done = false;
    if (f.nth > 0) {
      fires = it->seen == f.nth;
      done = fires;
    } else {
      fires = true;
      // A count of 2 fails two calls and is then erased; a negative count does not run out.
      if (f.times > 0) done = --f.times == 0;
    }
    if (fires && !due) due = os_error(f.code, f.text);
    it = done ? failures_.erase(it) : it + 1;
  }
  return due;
}

void SimDesktopLayer::fail(SimFailure failure) {
  Scope s(*this);
  // take_failure counts down positive numbers only, so a stored zero would fail the call for ever.
  if (failure.times == 0 && failure.nth <= 0) return;
  failures_.push_back({std::move(failure), 0});
}

void SimDesktopLayer::fail(const std::string& call, int code, std::string text, int times) {
  SimFailure f;
  f.call = call;
  f.code = code;
  f.text = std::move(text);
  f.times = times;
  // The overload takes the lock; holding it here as well would deadlock.
  fail(std::move(f));
}

void SimDesktopLayer::clear_failures() {
  Scope s(*this);
  failures_.clear();
}

void SimDesktopLayer::after_call(const std::string& call, std::function<void(WindowHandle)> action) {
  Scope s(*this);
  after_calls_[call].push_back(std::move(action));
}

int SimDesktopLayer::calls(const std::string& call) {
  Scope s(*this);
  auto it = counts_.find(call);
  return it == counts_.end() ? 0 : it->second;
}

std::vector<SimCall> SimDesktopLayer::call_log() {
  Scope s(*this);
  return log_;
}

void SimDesktopLayer::clear_log() {
  Scope s(*this);
  log_.clear();
  counts_.clear();
  // Redraw records go with the log, while scripted failures and after-call actions stay.
  redraws_.clear();
}

}  // namespace platform::sim
