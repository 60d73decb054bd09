#pragma once
// Which windows may hide the tank, and where they are.
#include <optional>
#include <vector>

#include "catlink/sync_folder.hpp"
#include "platform/desktop_layer.hpp"

namespace render_budget {

using platform::DesktopLayer;
using platform::ScreenRect;
using platform::WindowHandle;

// The window's outer rectangle as the compositor draws it, else its window
// rectangle; none when neither can be read.
std::optional<ScreenRect> window_frame_rect(DesktopLayer& layer, WindowHandle window);

// Whether `window` can hide the tank whose top-level window is `root`: not
// the tank itself, the desktop, a taskbar, a hidden, minimised or cloaked
// window, nor one of this program or of the live cat application.
bool is_occluding_window(DesktopLayer& layer, WindowHandle root, const catlink::CatLiveness& cat, WindowHandle window);

// A layered window hides what lies below only when its blending can be
// read, has no colour key, and is at most barely translucent.
bool layered_window_may_cover(DesktopLayer& layer, WindowHandle window);

// A window one pass has already looked at: whether it may hide the tank
// and, when it may, its frame.
struct JudgedWindow {
  WindowHandle window = 0;
  bool occluding = false;
  std::optional<ScreenRect> frame;
};

// The foreground window as judged for the pass.
JudgedWindow judge_window(DesktopLayer& layer, WindowHandle root, const catlink::CatLiveness& cat, WindowHandle window);

// The rectangles of the windows `above` the tank's root (the nearest
// first, as windows_above gives them) that may hide it; `judged` is not
// asked about again.
std::vector<ScreenRect> covering_windows_above(DesktopLayer& layer, WindowHandle root, const catlink::CatLiveness& cat,
                                               const JudgedWindow& judged, const std::vector<WindowHandle>& above);

}  // namespace render_budget
