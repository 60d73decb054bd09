/*
 * Works out which windows in front of the tank may hide it and where they lie, by asking the
 * DesktopLayer. covering_windows_above filters its list in two stages, is_occluding_window and
 * then layered_window_may_cover, and collects the frames of those that pass. A window already put
 * through judge_window brings its first verdict and its frame along, so only the second stage is
 * run on it.
 */
#include "render_budget/window_rules.hpp"

#include <array>
#include <string_view>

#include "render_budget/occlusion.hpp"

namespace render_budget {
namespace {

// The desktop and the taskbars lie over or under everything but hide nothing.
constexpr std::array<std::string_view, 4> kShellClasses = {"Progman", "WorkerW", "Shell_TrayWnd",
                                                           "Shell_SecondaryTrayWnd"};

// Blending at or above this opacity counts as opaque.
constexpr std::uint8_t kOpaqueAlpha = 250;

bool is_shell_class(DesktopLayer& layer, WindowHandle window) {
  auto name = layer.class_name(window);
  // A window whose class cannot be read is treated as an ordinary one.
  if (!name) return false;
  for (std::string_view shell : kShellClasses)
    if (name.value() == shell) return true;
  return false;
}

bool is_ours_or_the_cats(DesktopLayer& layer, const catlink::CatLiveness& cat, WindowHandle window) {
  auto process = layer.window_process(window);
  if (!process) return false;
  if (process.value() == layer.current_process()) return true;
  // The pid counts only while the cat is live, since the system may give a process id to another
  // program once its owner has ended.
  return cat.live && process.value() == cat.pid;
}

}  // namespace

std::optional<ScreenRect> window_frame_rect(DesktopLayer& layer, WindowHandle window) {
  if (auto frame = layer.frame_bounds(window)) return frame.value();
  if (auto rect = layer.window_rect(window)) return rect.value();
  return std::nullopt;
}

bool is_occluding_window(DesktopLayer& layer, WindowHandle root, const catlink::CatLiveness& cat, WindowHandle window) {
  if (window == 0 || window == root || window == layer.shell_window()) return false;
  if (!layer.is_visible(window) || layer.is_iconic(window)) return false;
  if (is_ours_or_the_cats(layer, cat, window)) return false;
  if (is_shell_class(layer, window)) return false;
  auto cloaked = layer.is_cloaked(window);
  // A failed cloak query counts as not cloaked, so the window stays a candidate.
  return !(cloaked && cloaked.value());
}

bool layered_window_may_cover(DesktopLayer& layer, WindowHandle window) {
  auto ex_style = layer.ex_style(window);
  // An unreadable style passes as not layered, whereas a window known to be layered is refused
  // below when its blending cannot be read.
  if (!ex_style || !(ex_style.value() & platform::kExStyleLayered)) return true;
  auto blend = layer.layered_attributes(window);
  if (!blend) return false;
  if (blend.value().flags & platform::kLayeredColorKey) return false;
  // Without the alpha flag the alpha value is ignored; with it, 250 passes and 249 does not.
  return !(blend.value().flags & platform::kLayeredAlpha) || blend.value().alpha >= kOpaqueAlpha;
}

JudgedWindow judge_window(DesktopLayer& layer, WindowHandle root, const catlink::CatLiveness& cat,
                          WindowHandle window) {
  JudgedWindow judged{window, is_occluding_window(layer, root, cat, window), std::nullopt};
  if (judged.occluding) judged.frame = window_frame_rect(layer, window);
  return judged;
}

std::vector<ScreenRect> covering_windows_above(DesktopLayer& layer, WindowHandle root, const catlink::CatLiveness& cat,
                                               const JudgedWindow& judged, const std::vector<WindowHandle>& above) {
  std::vector<ScreenRect> found;
  for (WindowHandle at : above) {
    // A zero handle never matches the judged window, even a default JudgedWindow;
    // is_occluding_window then refuses it.
    const bool known = at == judged.window && at != 0;
    if (!(known ? judged.occluding : is_occluding_window(layer, root, cat, at))) continue;
    if (!layered_window_may_cover(layer, at)) continue;
    if (auto rect = known ? judged.frame : window_frame_rect(layer, at)) found.push_back(*rect);
  }
  return found;
}

}  // namespace render_budget
