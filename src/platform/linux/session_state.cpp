#include "platform/session_state.hpp"

namespace platform::linux_x11 {

namespace {

// Placeholder until the X screen saver and the power supplies are read:
// someone is at the screen, on mains.
class PlaceholderSessionState final : public SessionState {
 public:
  OsResult<int> user_notification_state() override { return kNotificationAcceptsNotes; }
  OsResult<std::uint8_t> ac_line_status() override { return kAcUnknown; }
};

}  // namespace

std::unique_ptr<SessionState> make_session_state() { return std::make_unique<PlaceholderSessionState>(); }

}  // namespace platform::linux_x11
