#pragma once
// The simulated session for tests and for the browser shell: someone is at
// the screen and the machine runs on mains until a test says otherwise.
// Every call can be scripted to fail ("SHQueryUserNotificationState",
// "GetSystemPowerStatus", "GetLastInputInfo") with a chosen error code and
// text. The user last touched the keyboard just now until a test says
// otherwise.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/session_state.hpp"

namespace platform::sim {

class SimSessionState final : public SessionState {
 public:
  OsResult<int> user_notification_state() override;
  OsResult<std::uint8_t> ac_line_status() override;
  OsResult<std::uint32_t> millis_since_input() override;

  void set_notification_state(int state);
  void set_ac_line_status(std::uint8_t status);
  void set_millis_since_input(std::uint32_t millis);
  // The next `times` calls of `call` fail; a negative count fails all of them.
  void fail(const std::string& call, int code, std::string text = {}, int times = 1);
  void clear_failures();
  int calls(const std::string& call);

 private:
  struct Failure {
    OsError error;
    int times = 0;
  };
  std::optional<OsError> take_failure(const std::string& call);

  std::mutex mutex_;
  int notification_state_ = kNotificationAcceptsNotes;
  std::uint8_t ac_line_status_ = kAcOnline;
  std::uint32_t millis_since_input_ = 0;
  std::map<std::string, Failure> failures_;
  std::map<std::string, int> calls_;
};

}  // namespace platform::sim
