#include "wallpaper/wallpaper_leave.hpp"

#include "platform/desktop_layer.hpp"
#include "wallpaper/leave_desktop.hpp"
#include "wallpaper/physical_pixels.hpp"

namespace wallpaper {

namespace {

using platform::DesktopLayer;
using platform::WindowHandle;

// Style bits a child of the desktop layer has and an ordinary window may not.
constexpr std::uint64_t kKeepAllButChildAndPopup = 0x3FFFFFFF;
constexpr std::uint64_t kDropNoActivateAndTransparent = 0xF7FFFFDF;
constexpr std::uint32_t kRefreshFrame = platform::kPosNoSize | platform::kPosNoMove | platform::kPosNoZOrder |
                                        platform::kPosNoActivate | platform::kPosFrameChanged;

// Makes the window an interactive top-level one again, whatever the desktop
// layer (or a restore that could not finish) left on it.
base::Status repair_window(shell::App& app, shell::Window& window, WindowHandle handle,
                           const ShowDetached& show_detached) {
  DesktopLayer& layer = app.state<DesktopLayer>();
  auto style = layer.style(handle);
  if (!style) return base::Status::failure(os_failure(kStyleUpdateFailed, style.error()));
  if (style.value() & platform::kStyleChild) {
    if (auto parent = layer.set_parent(handle, 0); parent.failed())
      return base::Status::failure(os_failure(kSetParentFailed, parent.last_error));
    if (auto written = layer.set_style(handle, (style.value() & kKeepAllButChildAndPopup) | platform::kStylePopup);
        written.failed())
      return base::Status::failure(os_failure(kStyleUpdateFailed, written.last_error));
  }
  (void)layer.enable_window(handle, true);
  auto ex_style = layer.ex_style(handle);
  if (!ex_style) return base::Status::failure(os_failure(kStyleUpdateFailed, ex_style.error()));
  if (auto written = layer.set_ex_style(handle, ex_style.value() & kDropNoActivateAndTransparent); written.failed())
    return base::Status::failure(os_failure(kStyleUpdateFailed, written.last_error));
  if (auto refreshed = layer.set_window_pos(handle, platform::kInsertTop, 0, 0, 0, 0, kRefreshFrame); !refreshed)
    return base::Status::failure(os_failure(kRefreshStylesFailed, refreshed.error()));
  (void)layer.show_window(handle, platform::kShowRestore);
  return show_detached(window);
}

}  // namespace

base::Status leave_desktop_window(shell::App& app, SessionSlot& session, catlink::CatGlass& cat_glass,
                                  shell::Window& window, bool attached_mini, const ShowDetached& show_detached) {
  if (base::Status closed = close_wallpaper_session(app, session, cat_glass, false); !closed) return closed;
  if (base::Status s = window.set_ignore_cursor(false); !s) return s;
  auto handle = window.native_handle();
  if (!handle) return base::Status::failure(handle.error());

  // An attached mini tank was given back whole by its session; every other
  // window may still carry the desktop layer's parent and styles.
  if (!attached_mini)
    if (base::Status repaired = repair_window(app, window, handle.value(), show_detached); !repaired) return repaired;

  (void)app.state<DesktopLayer>().set_foreground_window(handle.value());
  (void)window.set_focus();
  return base::Status::success();
}

}  // namespace wallpaper
