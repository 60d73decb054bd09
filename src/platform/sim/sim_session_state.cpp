/*
 * Answers three questions about the user's session from stored values. A query locks the mutex,
 * lets take_failure count the call and look for a scripted error, and returns the stored value
 * only when there is none. The setters and the failure script change what later queries see.
 */
#include "platform/sim/sim_session_state.hpp"

#include <utility>

#include "platform/sim/sim_desktop_layer.hpp"

namespace platform::sim {

// The caller must hold mutex_, which is not recursive. Counting comes first, so calls that fail
// are counted too.
std::optional<OsError> SimSessionState::take_failure(const std::string& call) {
  ++calls_[call];
  auto it = failures_.find(call);
  if (it == failures_.end()) return std::nullopt;
  // Copied out because the next line may erase the entry.
  OsError error = it->second.error;
  // With times = 2 the count goes 2, 1, 0 and the entry is erased on the second failure. A
  // negative count is not lowered, so it lasts until it is cleared or replaced.
  if (it->second.times > 0 && --it->second.times == 0) failures_.erase(it);
  return error;
}

OsResult<int> SimSessionState::user_notification_state() {
  std::lock_guard<std::mutex> g(mutex_);
  if (auto e = take_failure("SHQueryUserNotificationState")) return *e;
  return notification_state_;
}

OsResult<std::uint8_t> SimSessionState::ac_line_status() {
  std::lock_guard<std::mutex> g(mutex_);
  if (auto e = take_failure("GetSystemPowerStatus")) return *e;
  return ac_line_status_;
}

OsResult<std::uint32_t> SimSessionState::millis_since_input() {
  std::lock_guard<std::mutex> g(mutex_);
  if (auto e = take_failure("GetLastInputInfo")) return *e;
  return millis_since_input_;
}

void SimSessionState::set_millis_since_input(std::uint32_t millis) {
  std::lock_guard<std::mutex> g(mutex_);
  millis_since_input_ = millis;
}

void SimSessionState::set_notification_state(int state) {
  std::lock_guard<std::mutex> g(mutex_);
  notification_state_ = state;
}

void SimSessionState::set_ac_line_status(std::uint8_t status) {
  std::lock_guard<std::mutex> g(mutex_);
  ac_line_status_ = status;
}

void SimSessionState::fail(const std::string& call, int code, std::string text, int times) {
  std::lock_guard<std::mutex> g(mutex_);
  // A count of 0 changes nothing: an earlier script for the call stays in force.
  if (times == 0) return;
  failures_[call] = {OsError{code, text.empty() ? system_error_text(code) : std::move(text)}, times};
}

void SimSessionState::clear_failures() {
  std::lock_guard<std::mutex> g(mutex_);
  // The call counts are kept; only the scripts go.
  failures_.clear();
}

int SimSessionState::calls(const std::string& call) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = calls_.find(call);
  return it == calls_.end() ? 0 : it->second;
}

}  // namespace platform::sim
