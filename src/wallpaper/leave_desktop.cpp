#include "wallpaper/leave_desktop.hpp"

namespace wallpaper {

base::Status close_wallpaper_session(shell::App&, SessionSlot& slot, bool keep_hidden) {
  auto session = slot.lock();
  if (!session->has_value()) return base::Status::success();
  if ((*session)->stop) (*session)->stop->raise();
  if ((*session)->watcher.joinable()) (*session)->watcher.join();
  // A window that could not be given back keeps its session, so a later
  // leave can try again.
  if (const auto& restore = (*session)->restore_placement)
    if (base::Status restored = restore(keep_hidden); !restored) return restored;
  session->reset();
  return base::Status::success();
}

}  // namespace wallpaper
