// Finding windows on the simulated desktop.
#include <algorithm>

#include "platform/sim/sim_desktop_internal.hpp"

namespace platform::sim {

// The after handle is exclusive, so passing each answer back in walks through the matches. With
// siblings A, B, C and after = A, the search starts at B.
WindowHandle SimDesktopLayer::find_window(WindowHandle parent, WindowHandle after, const std::string& class_name) {
  Scope s(*this);
  log("FindWindowExW", parent, s.pending);
  // Closed windows of this program leave the tree before the search, so their handles are not
  // returned as matches.
  sweep_own(s.pending);
  if (take_failure("FindWindowExW", parent)) return 0;
  const WindowHandle in = parent == 0 ? root_ : parent;
  // The lookup must come before the sibling list is taken, because known can adopt or destroy
  // windows and so change the lists.
  if (!known(in, s.pending)) return 0;
  const auto& list = siblings(in);
  auto it = list.begin();
  if (after != 0) {
    it = std::find(list.begin(), list.end(), after);
    // A handle that is not a child of this parent ends the search; it does not start again from
    // the top.
    if (it == list.end()) return 0;
    ++it;
  }
  for (; it != list.end(); ++it) {
    const Win* w = find(*it);
    if (w && (class_name.empty() || w->class_name == class_name)) return *it;
  }
  return 0;
}

OsResult<std::vector<WindowHandle>> SimDesktopLayer::top_level_windows() {
  Scope s(*this);
  log("EnumWindows", 0, s.pending);
  sweep_own(s.pending);
  if (auto e = take_failure("EnumWindows", 0)) return *e;
  // The order is the z-order, topmost first, as link_top inserts at the front.
  return siblings(root_);
}

bool SimDesktopLayer::is_window(WindowHandle window) {
  Scope s(*this);
  log("IsWindow", window, s.pending);
  if (take_failure("IsWindow", window)) return false;
  return known(window, s.pending) != nullptr;
}

OsResult<std::string> SimDesktopLayer::class_name(WindowHandle window) {
  Scope s(*this);
  log("GetClassNameW", window, s.pending);
  if (auto e = take_failure("GetClassNameW", window)) return *e;
  const Win* w = known(window, s.pending);
  if (!w) return os_error(kErrorInvalidWindowHandle);
  return w->class_name.substr(0, 128);
}

WindowHandle SimDesktopLayer::ancestor_parent(WindowHandle window) {
  Scope s(*this);
  log("GetAncestor", window, s.pending);
  if (take_failure("GetAncestor", window)) return 0;
  const Win* w = known(window, s.pending);
  // A top-level window answers root_, because make_window stores that when no parent is given.
  return w ? w->parent : 0;
}

WindowHandle SimDesktopLayer::shell_window() {
  Scope s(*this);
  log("GetShellWindow", 0, s.pending);
  if (take_failure("GetShellWindow", 0)) return 0;
  return progman_;
}

WindowHandle SimDesktopLayer::foreground_window() {
  Scope s(*this);
  log("GetForegroundWindow", 0, s.pending);
  sweep_own(s.pending);
  if (take_failure("GetForegroundWindow", 0)) return 0;
  return foreground_;
}

}  // namespace platform::sim
