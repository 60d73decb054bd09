#pragma once
// How the X desktop's window facts read as the desktop layer's answers:
// window types and WM_CLASS as class names, _NET_WM_STATE as zoomed and
// iconic, workspaces as cloaking, translucency and shapes as layering, the
// nearest monitor, the lock-key variants of a key grab and the auto-repeat
// filter of the hotkey. Pure rules, without a display.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop_layer.hpp"
#include "platform/screen_rect.hpp"

namespace platform::linux_x11 {

// The class the desktop layer reports: desktop-type windows stand in for
// the shell's Progman, dock-type ones for its taskbar; else the class part
// of WM_CLASS, at most 128 bytes (cut at a character boundary).
std::string reported_class(std::string_view wm_class, bool desktop_type, bool dock_type);

// What _NET_WM_STATE (and ICCCM WM_STATE) say of a window.
struct NetWmState {
  bool maximized_vert = false;
  bool maximized_horz = false;
  bool hidden = false;
};
inline constexpr std::uint32_t kIcccmIconicState = 3;
bool zoomed(const NetWmState& state);
bool iconic(const NetWmState& state, std::optional<std::uint32_t> icccm_state);

// A window on another workspace is hidden the way a cloaked one is; one on
// every workspace (0xFFFFFFFF) or without a workspace is not.
inline constexpr std::uint32_t kAllWorkspaces = 0xFFFFFFFF;
bool on_other_workspace(std::optional<std::uint32_t> window_desktop, std::optional<std::uint32_t> current_desktop);

// What lets a window show what lies under it: a visual with an alpha
// channel (depth 32), the compositor's opacity (_NET_WM_WINDOW_OPACITY) or
// a bounding shape other than one rectangle. Any of them makes it layered.
struct Blending {
  bool argb_visual = false;
  std::optional<std::uint32_t> opacity;
  bool shaped = false;
};
bool is_layered(const Blending& blending);
// As layered attributes: the opacity's top byte as the alpha, a shape as a
// colour key. Nothing for a window that is not layered, and for one with
// per-pixel alpha, whose blending cannot be told in one number.
std::optional<LayeredAttributes> layered_attributes_of(const Blending& blending);

// The windows above `w` in a stacking order given from the bottom up, the
// nearest first, at most `limit`; all of them for the root, which lies
// under everything. Nothing when `w` is not in the order.
std::optional<std::vector<std::uint32_t>> windows_above_in(std::span<const std::uint32_t> bottom_up, std::uint32_t w,
                                                           std::uint32_t root, std::size_t limit);

// The monitor nearest to `rect`, as MONITOR_DEFAULTTONEAREST picks it: the
// one it overlaps most, else the closest; the first among equals. Nothing
// when there are no monitors.
std::optional<std::size_t> nearest_monitor(std::span<const ScreenRect> monitors, const ScreenRect& rect);

// The part of a monitor inside the window manager's work area; the whole
// monitor without a work area or when the work area misses it.
ScreenRect work_area_of(const ScreenRect& monitor, const std::optional<ScreenRect>& workarea);

// The modifier masks one hotkey is grabbed with: the key's own modifiers
// with each combination of Caps Lock and Num Lock, so that a lit lock key
// does not hide the hotkey. `num_lock_mask` 0 means the keyboard has none.
inline constexpr std::uint32_t kLockMask = 1u << 1;  // X's LockMask
std::vector<std::uint32_t> grab_masks(std::uint32_t modifiers, std::uint32_t num_lock_mask);

// The X modifier mask of hotkey modifiers (Alt, Control, Shift, Win), or
// nothing for a bit X has no modifier for. The no-repeat bit is the filter's.
std::optional<std::uint32_t> x_modifiers(std::uint32_t hotkey_modifiers);

// The keysym of a virtual-key code this layer can grab (letters, digits,
// F1 to F12), or nothing.
std::optional<std::uint32_t> keysym_of_virtual_key(std::uint32_t virtual_key);

// Tells a first press from the auto-repeats of a held key. With detectable
// auto-repeat the server sends presses without releases while the key is
// held; without it, each repeat is a release and a press with the same
// time stamp. Both are repeats.
class RepeatFilter {
 public:
  // True for a press that starts a new hold.
  bool press(std::uint32_t keycode, std::uint32_t time);
  void release(std::uint32_t keycode, std::uint32_t time);

 private:
  std::optional<std::uint32_t> held_;
  std::optional<std::uint32_t> released_;
  std::uint32_t released_time_ = 0;
};

}  // namespace platform::linux_x11
