#pragma once
// Taking the tank window back out of the desktop layer.
#include <optional>
#include <utility>

#include "base/result.hpp"
#include "catlink/fish_glass.hpp"
#include "platform/desktop_layer.hpp"
#include "shell/app.hpp"
#include "wallpaper/wallpaper_session.hpp"

namespace wallpaper {

// Step failures shared by every path that gives the window back.
inline constexpr const char* kSetParentFailed = "SetParent 失败";
inline constexpr const char* kStyleUpdateFailed = "更新窗口样式失败";
inline constexpr const char* kRestoreSizeFailed = "恢复窗口尺寸失败";
inline constexpr const char* kRestorePlacementFailed = "恢复窗口位置失败";

// Ends the session in `slot`, if there is one, and gives the window back
// what the session saved; `keep_hidden` is for paths where the program is
// about to end. With no session there is nothing to do. The slot's lock is
// held throughout; a mini tank's detached fish-glass record is written
// under `cat_glass`, taken inside it.
base::Status close_wallpaper_session(shell::App& app, SessionSlot& slot, catlink::CatGlass& cat_glass,
                                     bool keep_hidden);

// Asks the watcher to end, wakes it and waits for it, no longer than the
// exit's bound (see join_at_exit); a second call does nothing.
void stop_wallpaper_watcher(WallpaperSession& session);

// Undoes an attachment from what it saved.
base::Status restore_window_placement(platform::DesktopLayer& layer, const SavedWindowState& saved, bool keep_hidden);

// Makes the desktop draw its wallpaper again: over the two screen
// rectangles when given, else over the whole of both windows.
void repaint_desktop(platform::DesktopLayer& layer, WindowHandle worker_w, WindowHandle progman,
                     const std::optional<std::pair<ScreenRect, ScreenRect>>& rects);

// At start-up: when the window's parent is one of the shell's desktop
// windows ("WorkerW", "Progman"), makes it a top-level popup that takes
// input again. A failure of any of the three writes is the answer.
base::Status detach_leftover_desktop_parent(platform::DesktopLayer& layer, WindowHandle window);

}  // namespace wallpaper
