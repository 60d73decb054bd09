#pragma once
// The record of the tank window pressed into the desktop layer, and the
// watcher thread that runs while it is there.
#include <optional>

#include "base/guarded.hpp"
#include "base/result.hpp"
#include "platform/desktop_layer.hpp"
#include "platform/stoppable_thread.hpp"

namespace wallpaper {

using platform::ScreenRect;
using platform::WindowHandle;

// What undoing an attachment needs.
struct SavedWindowState {
  ScreenRect window_rect;  // the tank window's outer rectangle before attaching
  ScreenRect giant_rect;   // the primary monitor's full rectangle (giant tank only)
  WindowHandle tank_window = 0;
  WindowHandle worker_w = 0;  // the parent while attached
  WindowHandle progman = 0;
  std::uint64_t style = 0;
  std::uint64_t ex_style = 0;
  platform::WindowPlacement placement;
  std::optional<ScreenRect> mini_rect;  // where the mini tank was placed; none for the giant tank
  bool was_visible = false;
  bool is_mini = false;
};

struct WallpaperSession {
  platform::StoppableThread watcher;
  SavedWindowState saved;
};

// Where the session is kept (in the desktop state): present exactly while
// the tank is attached.
using SessionSlot = base::Guarded<std::optional<WallpaperSession>>;

}  // namespace wallpaper
