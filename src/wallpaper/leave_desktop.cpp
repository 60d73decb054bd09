#include "wallpaper/leave_desktop.hpp"

#include "desktop/state.hpp"

namespace wallpaper {

base::Status close_wallpaper_session(shell::App& app, bool) {
  auto session = app.state<desktop::State>().wallpaper_session.lock();
  // The session record holds nothing of the window to give back, so
  // ending it is all there is to do.
  session->reset();
  return base::Status::success();
}

}  // namespace wallpaper
