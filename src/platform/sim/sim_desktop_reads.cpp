// What a test reads of the simulated desktop, in physical pixels; windows
// of this program are looked up in the shell first.
#include "platform/sim/sim_desktop_internal.hpp"

namespace platform::sim {

// Answers a test's questions about the simulated desktop with copies taken under the lock. Plain
// members go through read_locked; a field of one window goes through read_window, which resolves
// the handle with known and falls back to a value the caller supplies. Reads that don't start from
// one window's handle, such as the child list, the foreground window and a hotkey's owner, call
// sweep_own first instead. An answer is a snapshot, so another thread may have changed the desktop
// by the time the test looks at it.
template <class T>
T SimDesktopLayer::read_locked(const T& member) const {
  Scope s(*this);
  // The return value is built before `s` is destroyed, so the copy is made while the lock is still
  // held.
  return member;
}

template <class T, class Field>
T SimDesktopLayer::read_window(WindowHandle window, T missing, Field field) {
  // `field` runs inside this Scope, so it may use private helpers such as find, but not public
  // methods, which would open a second Scope on a non-recursive mutex.
  Scope s(*this);
  const Win* w = known(window, s.pending);
  return w ? T(field(*w)) : missing;
}

WindowHandle SimDesktopLayer::desktop_root() { return read_locked(root_); }
WindowHandle SimDesktopLayer::progman() { return read_locked(progman_); }
WindowHandle SimDesktopLayer::icon_view() { return read_locked(icon_view_); }
WindowHandle SimDesktopLayer::icon_worker() { return read_locked(icon_worker_); }
WindowHandle SimDesktopLayer::target_worker() { return read_locked(target_worker_); }
WindowHandle SimDesktopLayer::taskbar() { return read_locked(taskbar_); }
std::string SimDesktopLayer::stored_wallpaper() { return read_locked(wallpaper_); }
int SimDesktopLayer::wallpaper_sets() { return read_locked(wallpaper_sets_); }
std::vector<SimRedraw> SimDesktopLayer::redraws() { return read_locked(redraws_); }

bool SimDesktopLayer::exists(WindowHandle window) {
  return read_window(window, false, [](const Win&) { return true; });
}

WindowHandle SimDesktopLayer::parent_of(WindowHandle window) {
  return read_window(window, WindowHandle{0}, [&](const Win& w) { return w.parent == root_ ? 0 : w.parent; });
}

std::uint64_t SimDesktopLayer::style_of(WindowHandle window) {
  return read_window(window, std::uint64_t{0}, [](const Win& w) { return w.style; });
}

std::uint64_t SimDesktopLayer::ex_style_of(WindowHandle window) {
  return read_window(window, std::uint64_t{0}, [](const Win& w) { return w.ex_style; });
}

std::optional<ScreenRect> SimDesktopLayer::rect_of(WindowHandle window) {
  // T is spelled out because it would otherwise be deduced from std::nullopt, a type that cannot
  // hold a rectangle.
  return read_window<std::optional<ScreenRect>>(window, std::nullopt, [](const Win& w) { return w.rect; });
}

std::optional<ScreenRect> SimDesktopLayer::client_rect_of(WindowHandle window) {
  return read_window<std::optional<ScreenRect>>(window, std::nullopt,
                                                [&](const Win& w) { return client_screen_rect(w); });
}

bool SimDesktopLayer::visible_of(WindowHandle window) {
  return read_window(window, false, [&](const Win& w) { return visible_chain(w); });
}

bool SimDesktopLayer::enabled_of(WindowHandle window) {
  return read_window(window, false, [](const Win& w) { return !(w.style & kStyleDisabled); });
}

bool SimDesktopLayer::topmost_of(WindowHandle window) {
  return read_window(window, false, [](const Win& w) { return (w.ex_style & kExStyleTopmost) != 0; });
}

bool SimDesktopLayer::iconic_of(WindowHandle window) {
  return read_window(window, false, [](const Win& w) { return w.iconic; });
}

bool SimDesktopLayer::zoomed_of(WindowHandle window) {
  return read_window(window, false, [](const Win& w) { return w.zoomed; });
}

bool SimDesktopLayer::hooks_installed(WindowHandle window) {
  return read_window(window, false, [](const Win& w) { return w.hooks.has_value(); });
}

std::optional<WindowPlacement> SimDesktopLayer::placement_of(WindowHandle window) {
  return read_window<std::optional<WindowPlacement>>(window, std::nullopt, [&](const Win& w) {
    WindowPlacement p;
    // Iconic is tested first, so a window that is both iconic and zoomed reports 2, not 3.
    p.show_cmd = w.iconic ? 2 : (w.zoomed ? 3 : 1);
    p.min_position = {-1, -1};
    p.max_position = {-1, -1};
    const Win* parent = find(w.parent);
    const Point origin = parent ? client_origin_of(*parent) : Point{};
    // `normal` is in screen pixels, while the answer is relative to the parent's client area: with
    // the parent's origin at (100, 50), a left of 130 becomes 30. Widening before the minus keeps
    // the lowest 32-bit value from overflowing.
    p.normal_position = offset(w.normal, -std::int64_t{origin.x}, -std::int64_t{origin.y});
    return p;
  });
}

std::vector<WindowHandle> SimDesktopLayer::children_of(WindowHandle parent) {
  Scope s(*this);
  sweep_own(s.pending);
  return siblings(parent == 0 ? root_ : parent);
}

WindowHandle SimDesktopLayer::foreground() {
  Scope s(*this);
  sweep_own(s.pending);
  return foreground_;
}

std::optional<WindowHandle> SimDesktopLayer::hotkey_owner(std::uint32_t modifiers, std::uint32_t virtual_key) {
  Scope s(*this);
  sweep_own(s.pending);
  for (const Hotkey& k : hotkeys_)
    if (k.is(modifiers, virtual_key)) return k.window;
  return std::nullopt;
}

DpiContext SimDesktopLayer::thread_dpi_context() {
  Scope s(*this);
  // Depends on the calling thread: one that has set no context for this layer gets Unaware, and
  // asking creates that entry.
  return thread_context();
}

}  // namespace platform::sim
