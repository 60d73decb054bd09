#include "platform/linux/x11_window_rules.hpp"

#include <X11/X.h>
#include <X11/keysym.h>

#include <algorithm>

namespace platform::linux_x11 {
namespace {

constexpr std::size_t kClassLimit = 128;

}  // namespace

std::string reported_class(std::string_view wm_class, bool desktop_type, bool dock_type) {
  if (desktop_type) return "Progman";
  if (dock_type) return "Shell_TrayWnd";
  if (wm_class.size() <= kClassLimit) return std::string(wm_class);
  std::size_t end = kClassLimit;
  // Never half a UTF-8 sequence: back off over continuation bytes.
  while (end > 0 && (static_cast<unsigned char>(wm_class[end]) & 0xC0) == 0x80) --end;
  return std::string(wm_class.substr(0, end));
}

bool zoomed(const NetWmState& state) { return state.maximized_vert && state.maximized_horz; }

bool iconic(const NetWmState& state, std::optional<std::uint32_t> icccm_state) {
  return state.hidden || icccm_state == kIcccmIconicState;
}

bool on_other_workspace(std::optional<std::uint32_t> window_desktop, std::optional<std::uint32_t> current_desktop) {
  if (!window_desktop || !current_desktop || *window_desktop == kAllWorkspaces) return false;
  return *window_desktop != *current_desktop;
}

bool is_layered(const Blending& blending) {
  return blending.argb_visual || blending.opacity.has_value() || blending.shaped;
}

std::optional<LayeredAttributes> layered_attributes_of(const Blending& blending) {
  if (blending.argb_visual || !is_layered(blending)) return std::nullopt;
  LayeredAttributes attributes;
  if (blending.opacity) {
    attributes.flags |= kLayeredAlpha;
    attributes.alpha = static_cast<std::uint8_t>(*blending.opacity >> 24);
  }
  if (blending.shaped) attributes.flags |= kLayeredColorKey;
  return attributes;
}

namespace {

std::int64_t overlap(std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
  return std::max<std::int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
}

// How far apart two spans are; 0 when they touch or overlap.
std::int64_t gap(std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
  return std::max<std::int64_t>({0, b0 - a1, a0 - b1});
}

}  // namespace

std::optional<std::vector<std::uint32_t>> windows_above_in(std::span<const std::uint32_t> bottom_up, std::uint32_t w,
                                                           std::uint32_t root, std::size_t limit) {
  if (bottom_up.empty()) return std::nullopt;
  auto from = bottom_up.begin();
  if (w != root) {
    from = std::find(bottom_up.begin(), bottom_up.end(), w);
    if (from == bottom_up.end()) return std::nullopt;
    ++from;
  }
  const auto count = std::min<std::size_t>(limit, static_cast<std::size_t>(bottom_up.end() - from));
  return std::vector<std::uint32_t>(from, from + static_cast<std::ptrdiff_t>(count));
}

std::optional<std::size_t> nearest_monitor(std::span<const ScreenRect> monitors, const ScreenRect& rect) {
  std::optional<std::size_t> best;
  std::int64_t best_area = 0;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const ScreenRect& m = monitors[i];
    const std::int64_t area =
        overlap(rect.left, rect.right, m.left, m.right) * overlap(rect.top, rect.bottom, m.top, m.bottom);
    if (area > best_area) {
      best = i;
      best_area = area;
    }
  }
  if (best) return best;
  // No overlap: the smallest distance, squared (each gap fits 33 bits).
  std::int64_t best_distance = 0;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const ScreenRect& m = monitors[i];
    const std::int64_t dx = gap(rect.left, rect.right, m.left, m.right);
    const std::int64_t dy = gap(rect.top, rect.bottom, m.top, m.bottom);
    const std::int64_t distance = dx * dx + dy * dy;
    if (!best || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

ScreenRect work_area_of(const ScreenRect& monitor, const std::optional<ScreenRect>& workarea) {
  if (!workarea) return monitor;
  ScreenRect r{std::max(monitor.left, workarea->left), std::max(monitor.top, workarea->top),
               std::min(monitor.right, workarea->right), std::min(monitor.bottom, workarea->bottom)};
  if (r.width() <= 0 || r.height() <= 0) return monitor;
  return r;
}

std::vector<std::uint32_t> grab_masks(std::uint32_t modifiers, std::uint32_t num_lock_mask) {
  std::vector<std::uint32_t> masks{modifiers, modifiers | kLockMask};
  if (num_lock_mask != 0 && num_lock_mask != kLockMask) {
    masks.push_back(modifiers | num_lock_mask);
    masks.push_back(modifiers | num_lock_mask | kLockMask);
  }
  return masks;
}

std::optional<std::uint32_t> x_modifiers(std::uint32_t hotkey_modifiers) {
  std::uint32_t mask = 0;
  std::uint32_t rest = hotkey_modifiers & ~kModNoRepeat;
  const std::pair<std::uint32_t, std::uint32_t> table[] = {
      {kModAlt, Mod1Mask}, {kModControl, ControlMask}, {kModShift, ShiftMask}, {kModWin, Mod4Mask}};
  for (const auto& [bit, x] : table) {
    if (rest & bit) mask |= x;
    rest &= ~bit;
  }
  if (rest != 0) return std::nullopt;
  return mask;
}

std::optional<std::uint32_t> keysym_of_virtual_key(std::uint32_t virtual_key) {
  if (virtual_key >= 'A' && virtual_key <= 'Z') return XK_a + (virtual_key - 'A');
  if (virtual_key >= '0' && virtual_key <= '9') return XK_0 + (virtual_key - '0');
  constexpr std::uint32_t kVkF1 = 0x70;
  if (virtual_key >= kVkF1 && virtual_key < kVkF1 + 12) return XK_F1 + (virtual_key - kVkF1);
  return std::nullopt;
}

bool RepeatFilter::press(std::uint32_t keycode, std::uint32_t time) {
  const bool repeat = held_ == keycode || (released_ == keycode && released_time_ == time);
  held_ = keycode;
  released_.reset();
  return !repeat;
}

void RepeatFilter::release(std::uint32_t keycode, std::uint32_t time) {
  if (held_ == keycode) held_.reset();
  released_ = keycode;
  released_time_ = time;
}

}  // namespace platform::linux_x11
