// What a test changes on the simulated desktop, as the user or another
// program would: windows, the cursor, the DPI, Explorer's answers, the
// hotkeys, and moves right after a call.
#include <memory>
#include <utility>

#include "platform/sim/sim_desktop_internal.hpp"

namespace platform::sim {

void SimDesktopLayer::set_own_windows(OwnWindows own) {
  Scope s(*this);
  own_ = std::move(own);
}

WindowHandle SimDesktopLayer::add_window(SimWindow window) {
  Scope s(*this);
  return make_window(std::move(window), false);
}

void SimDesktopLayer::destroy_window(WindowHandle window) {
  Scope s(*this);
  // The root is spared because the whole tree hangs below it.
  if (window != root_) destroy_tree(window, s.pending);
}

void SimDesktopLayer::move_window(WindowHandle window, const ScreenRect& rect) {
  Scope s(*this);
  Win* w = known(window, s.pending);
  if (!w) return;
  const ScreenRect old = w->rect;
  w->rect = rect;
  // Children follow the top left corner, so a change of size alone leaves them in place.
  for (WindowHandle c : siblings(window)) move_tree(c, rect.left - old.left, rect.top - old.top);
  // A minimised or maximised window keeps its normal rectangle, which is where a restore puts it.
  if (!w->iconic && !w->zoomed) w->normal = rect;
  write_back(*w);
}

void SimDesktopLayer::set_style_of(WindowHandle window, std::uint64_t style) {
  Scope s(*this);
  if (Win* w = known(window, s.pending)) {
    w->style = style;
    write_back(*w);
  }
}

void SimDesktopLayer::set_ex_style_of(WindowHandle window, std::uint64_t ex_style) {
  Scope s(*this);
  // Nothing is written back here, as the view handed to the shell holds only the rectangle and the
  // visibility.
  if (Win* w = known(window, s.pending)) w->ex_style = ex_style;
}

void SimDesktopLayer::set_visible(WindowHandle window, bool visible) {
  Scope s(*this);
  if (Win* w = known(window, s.pending)) {
    w->style = visible ? (w->style | kStyleVisible) : (w->style & ~kStyleVisible);
    write_back(*w);
  }
}

void SimDesktopLayer::set_foreground(WindowHandle window) {
  Scope s(*this);
  // The handle is stored without a lookup, so a test can also name 0 for no foreground window.
  foreground_ = window;
}

void SimDesktopLayer::set_cursor(Point physical) {
  Scope s(*this);
  cursor_ = physical;
}

void SimDesktopLayer::set_cloaked(WindowHandle window, bool cloaked) {
  Scope s(*this);
  if (Win* w = known(window, s.pending)) w->cloaked = cloaked;
}

void SimDesktopLayer::set_iconic(WindowHandle window, bool iconic) {
  Scope s(*this);
  // Only the flag changes; unlike set_placement, this leaves the rectangle and the foreground
  // window alone.
  if (Win* w = known(window, s.pending)) w->iconic = iconic;
}

void SimDesktopLayer::set_zoomed(WindowHandle window, bool zoomed) {
  Scope s(*this);
  if (Win* w = known(window, s.pending)) w->zoomed = zoomed;
}

void SimDesktopLayer::set_frame(WindowHandle window, std::optional<ScreenRect> frame) {
  Scope s(*this);
  // The frame is kept as offsets from the present rectangle, so it moves along with the window
  // later. None makes frame_bounds answer the window rectangle.
  if (Win* w = known(window, s.pending))
    w->frame_offsets = frame ? std::optional<ScreenRect>(frame_offsets_of(*frame, w->rect)) : std::nullopt;
}

void SimDesktopLayer::set_system_dpi(unsigned dpi) {
  Scope s(*this);
  // A DPI of 0 falls back to 96, so that scaling has a usable value.
  config_.dpi = dpi == 0 ? 96 : dpi;
}

void SimDesktopLayer::set_explorer_spawns_worker(bool spawns) {
  Scope s(*this);
  config_.explorer_spawns_worker = spawns;
}

void SimDesktopLayer::set_stored_wallpaper(std::string path) {
  Scope s(*this);
  wallpaper_ = std::move(path);
}

void SimDesktopLayer::shift_after(const std::string& call, WindowHandle window, std::int32_t dx, std::int32_t dy,
                                  int times) {
  // The count is shared because the callback outlives this method, and copies of it must count
  // down together.
  auto left = std::make_shared<int>(times);
  after_call(call, [this, window, dx, dy, left](WindowHandle about) {
    // Calls about other windows do not use up the count. A negative count is not 0, so the window
    // keeps shifting.
    if (about != window || *left == 0) return;
    // Lowered before the lookup, so a turn is spent even when the window has no rectangle any
    // more.
    --*left;
    std::optional<ScreenRect> at = rect_of(window);
    if (at) move_window(window, offset(*at, dx, dy));
  });
}

bool SimDesktopLayer::press_hotkey(std::uint32_t modifiers, std::uint32_t virtual_key, bool repeat) {
  Scope s(*this);
  sweep_own(s.pending);
  for (const Hotkey& k : hotkeys_) {
    if (!k.is(modifiers, virtual_key)) continue;
    // A held key is swallowed for a hotkey registered with the no-repeat modifier; the first press
    // still gets through.
    if (repeat && (k.modifiers & kModNoRepeat)) return false;
    const Win* w = find(k.window);
    if (!w || !w->hooks || !w->hooks->on_hotkey) return false;
    // The hook is queued, not called in the loop. It and the id are copied, so the action depends
    // neither on the hotkey entry nor on the window still being there.
    s.pending.actions.push_back([hook = w->hooks->on_hotkey, id = k.id] { hook(id); });
    return true;
  }
  return false;
}

void SimDesktopLayer::claim_hotkey(std::uint32_t modifiers, std::uint32_t virtual_key) {
  Scope s(*this);
  // Window 0 stands for another program's claim: register_hotkey then refuses the combination, and
  // press_hotkey finds no hook to run.
  hotkeys_.push_back({0, 0, modifiers, virtual_key});
}

void SimDesktopLayer::fire_display_change() {
  Scope s(*this);
  sweep_own(s.pending);
  for (const auto& [h, w] : windows_)
    if (w->hooks && w->hooks->on_display_change) s.pending.actions.push_back(w->hooks->on_display_change);
}

void SimDesktopLayer::set_layered_attributes(WindowHandle window, std::optional<LayeredAttributes> attributes) {
  Scope s(*this);
  // Uses find, so the shell is not asked and a window not yet in the tree is not adopted.
  if (Win* w = find(window)) w->layered = attributes;
}

}  // namespace platform::sim
