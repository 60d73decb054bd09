#pragma once
// The state of the user's session that decides whether drawing is worth
// it: whether anyone is at the screen (locked, screen saver, switched
// user, a full-screen game), whether the machine runs on battery, and how
// long the user has left keyboard and mouse alone.
#include <cstdint>
#include <memory>

#include "platform/desktop_layer.hpp"

namespace platform {

// SHQueryUserNotificationState's answers.
inline constexpr int kNotificationNotPresent = 1;     // screen saver, locked, switched user
inline constexpr int kNotificationBusy = 2;           // a full-screen application
inline constexpr int kNotificationD3dFullScreen = 3;  // a full-screen Direct3D application
inline constexpr int kNotificationPresentation = 4;   // presentation mode
inline constexpr int kNotificationAcceptsNotes = 5;   // nothing of the above

// GetSystemPowerStatus's AC line status.
inline constexpr std::uint8_t kAcOffline = 0;
inline constexpr std::uint8_t kAcOnline = 1;
inline constexpr std::uint8_t kAcUnknown = 255;

class SessionState {
 public:
  virtual ~SessionState() = default;
  virtual OsResult<int> user_notification_state() = 0;
  virtual OsResult<std::uint8_t> ac_line_status() = 0;
  // Milliseconds since the last keyboard or mouse input of the session.
  virtual OsResult<std::uint32_t> millis_since_input() = 0;
};

namespace linux_x11 {
// XScreenSaver for the screen's state, /sys/class/power_supply for power.
std::unique_ptr<SessionState> make_session_state();
}  // namespace linux_x11

}  // namespace platform
