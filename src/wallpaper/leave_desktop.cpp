#include "wallpaper/leave_desktop.hpp"

namespace wallpaper {

// First forms: the restore, the repaint and the leave replace these.

void stop_wallpaper_watcher(WallpaperSession& session) {
  if (session.stop) session.stop->raise();
  if (session.watcher.joinable()) session.watcher.join();
}

base::Status restore_window_placement(platform::DesktopLayer&, const SavedWindowState&, bool) {
  return base::Status::success();
}

void repaint_desktop(platform::DesktopLayer&, WindowHandle, WindowHandle,
                     const std::optional<std::pair<ScreenRect, ScreenRect>>&) {}

base::Status close_wallpaper_session(shell::App&, SessionSlot& slot, bool keep_hidden) {
  auto session = slot.lock();
  if (!session->has_value()) return base::Status::success();
  stop_wallpaper_watcher(**session);
  // A window that could not be given back keeps its session, so a later
  // leave can try again.
  if (const auto& restore = (*session)->restore_placement)
    if (base::Status restored = restore(keep_hidden); !restored) return restored;
  session->reset();
  return base::Status::success();
}

}  // namespace wallpaper
