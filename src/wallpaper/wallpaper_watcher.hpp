#pragma once
// The thread that watches the desktop while the tank is attached: where the
// cursor is over the tank, whether a window covers the giant tank, where the
// cat stands beside the mini tank. It emits events to the tank page and
// posts window work to the UI thread; it never moves a window itself.
#include <filesystem>
#include <optional>

#include "base/result.hpp"
#include "platform/desktop_layer.hpp"
#include "platform/stoppable_thread.hpp"
#include "shell/app.hpp"

namespace wallpaper {

using platform::ScreenRect;
using platform::WindowHandle;

// Everything the watcher is given at start; it shares only its stop flag.
struct WatcherInput {
  WindowHandle tank_window = 0;
  WindowHandle worker_w = 0;
  WindowHandle progman = 0;
  std::optional<std::filesystem::path> sync_folder;  // mini tank only
  ScreenRect giant_rect;                             // the primary monitor on screen
  std::optional<ScreenRect> cat_box;                 // the cat's window used at attach time
  std::optional<ScreenRect> tank_rect;               // the mini tank's physical client rectangle after attaching
  bool is_mini = false;
};

// Starts the thread "marevo-wallpaper-poll"; the error text of a failed start.
base::Result<platform::StoppableThread> start_wallpaper_watcher(shell::App& app, WatcherInput input);

// The window's client rectangle on screen in physical pixels; none unless
// it is at least 1 x 1 and every read worked.
std::optional<ScreenRect> physical_client_rect(platform::DesktopLayer& layer, WindowHandle window);

}  // namespace wallpaper
