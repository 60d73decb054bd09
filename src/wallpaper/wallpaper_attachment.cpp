/*
 * Resolves the tank window to its native handle for attaching, and resets a giant tank's cursor
 * and stacking settings.
 */
#include "wallpaper/wallpaper_attachment.hpp"

#include "wallpaper/attach_desktop.hpp"

namespace wallpaper {

base::Status attach_window(shell::App& app, SessionSlot& session, shell::Window& window, bool mini) {
  auto handle = window.native_handle();
  if (!handle) return base::Status::failure(handle.error());
  return attach_to_desktop_layer(app, session, handle.value(), mini);
}

base::Status release_giant_window(shell::Window& window) {
  // A failure here returns before the topmost setting is touched.
  if (base::Status s = window.set_ignore_cursor(false); !s) return s;
  return window.set_always_on_top(false);
}

}  // namespace wallpaper
