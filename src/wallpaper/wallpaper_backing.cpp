/*
 * Answers a page's request for the wallpaper behind the mini tank: cheap checks first, then the
 * session's window handles, then the capture, with JSON null whenever a step has nothing to give.
 */
#include "wallpaper/wallpaper_backing.hpp"

#include <optional>
#include <utility>

#include "platform/desktop_layer.hpp"
#include "platform/wallpaper_settings.hpp"
#include "wallpaper/wallpaper_backdrop.hpp"

namespace wallpaper {
namespace {

struct AttachedWindows {
  platform::WindowHandle tank_window = 0;
  platform::WindowHandle worker_w = 0;
};

// Copies both handles out so the session lock is released before the capture reads and encodes a
// picture. The tank may leave in between, so the capture checks its parent again.
std::optional<AttachedWindows> attached_windows(SessionSlot& slot) {
  auto session = slot.lock();
  if (!session->has_value()) return std::nullopt;
  return AttachedWindows{(*session)->saved.tank_window, (*session)->saved.worker_w};
}

}  // namespace

base::Json mini_wallpaper_backing(shell::App& app, SessionSlot& session, const BackingFacts& tank,
                                  std::string_view window) {
  if (window != "main") return nullptr;
  if (!tank.mini || !tank.attached || !tank.backing) return nullptr;
  const std::optional<AttachedWindows> windows = attached_windows(session);
  if (!windows) return nullptr;
  std::optional<base::Json> backdrop =
      capture_wallpaper_backdrop(app.state<platform::DesktopLayer>(), app.state<platform::WallpaperSettings>(),
                                 windows->tank_window, windows->worker_w);
  return backdrop ? std::move(*backdrop) : base::Json(nullptr);
}

}  // namespace wallpaper
