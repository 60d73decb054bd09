#include "wallpaper/leave_desktop.hpp"

namespace wallpaper {

base::Status close_wallpaper_session(shell::App&, SessionSlot& slot, bool) {
  auto session = slot.lock();
  // The session record holds nothing of the window to give back, so
  // ending it is all there is to do.
  session->reset();
  return base::Status::success();
}

}  // namespace wallpaper
