// Finding windows on the X desktop and walking its tree and stacking
// order, with the pseudo windows in Explorer's places.
#include <algorithm>
#include <vector>

#include "platform/linux/x11_desktop_internal.hpp"
#include "platform/linux/x11_properties.hpp"
#include "platform/linux/x11_read_ahead.hpp"

namespace platform::linux_x11 {
namespace {

// How deep ancestor_root climbs the window tree.
constexpr int kMaxTreeDepth = 64;

}  // namespace

WindowHandle X11DesktopLayer::find_window(WindowHandle parent, WindowHandle after, const std::string& class_name) {
  std::vector<WindowHandle> candidates;
  XConnection* c = x();
  if (!c) return 0;
  if (parent == 0) {
    candidates.push_back(c->root);
    auto tops = x_top_level_windows(*c);
    candidates.insert(candidates.end(), tops.begin(), tops.end());
  } else if (parent == c->root) {
    candidates = {kIconView, kWorkerW};
  } else if (parent == kWorkerW) {
    std::lock_guard lock(below_mutex_);
    candidates.assign(below_.begin(), below_.end());
  } else if (fits_x_id(parent)) {
    Freed<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c->c, xcb_query_tree(c->c, parent), nullptr)};
    if (!tree) return 0;
    const xcb_window_t* children = xcb_query_tree_children(tree.p);
    for (int i = xcb_query_tree_children_length(tree.p); i-- > 0;) candidates.push_back(children[i]);
  }
  auto it = candidates.begin();
  if (after != 0) {
    it = std::find(candidates.begin(), candidates.end(), after);
    if (it == candidates.end()) return 0;
    ++it;
  }
  for (; it != candidates.end(); ++it) {
    if (class_name.empty()) return *it;
    auto cls = this->class_name(*it);
    if (cls && cls.value() == class_name) return *it;
  }
  return 0;
}

OsResult<std::vector<WindowHandle>> X11DesktopLayer::top_level_windows() {
  XConnection* c = x();
  if (!c) return no_display();
  return x_top_level_windows(*c);
}

bool X11DesktopLayer::is_window(WindowHandle w) {
  if (is_pseudo(w)) return true;
  XConnection* c = x();
  return c && fits_x_id(w) && attributes(*c, static_cast<xcb_window_t>(w)).has_value();
}

OsResult<std::string> X11DesktopLayer::class_name(WindowHandle w) {
  if (w == kDesktopWindow) return std::string("#32769");
  if (w == kIconView) return std::string("SHELLDLL_DefView");
  if (w == kWorkerW) return std::string("WorkerW");
  XConnection* c = x();
  if (!c) return no_display();
  if (w == c->root) return std::string("Progman");
  if (!fits_x_id(w)) return invalid_window();
  return x_class_name(*c, static_cast<xcb_window_t>(w));
}

WindowHandle X11DesktopLayer::ancestor_parent(WindowHandle w) {
  if (w == kDesktopWindow) return 0;
  XConnection* c = x();
  if (!c) return 0;
  if (w == kIconView || w == kWorkerW) return c->root;
  if (w == c->root) return kDesktopWindow;
  if (in_below_layer(w)) return kWorkerW;
  if (!fits_x_id(w)) return 0;
  Freed<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c->c, xcb_query_tree(c->c, w), nullptr)};
  if (!tree) return 0;
  // A managed client sits inside its frame, yet is a top-level window.
  if (tree->parent == c->root || icccm_state(*c, static_cast<xcb_window_t>(w))) return kDesktopWindow;
  return tree->parent;
}

WindowHandle X11DesktopLayer::shell_window() {
  XConnection* c = x();
  return c ? c->root : 0;
}

WindowHandle X11DesktopLayer::foreground_window() {
  XConnection* c = x();
  if (!c) return 0;
  xcb_window_t active = 0;
  const auto cookie = asked<xcb_get_property_cookie_t>(*c, Ask::active_window, c->root,
                                                       [&] { return xcb_ewmh_get_active_window(&c->ewmh, c->screen); });
  if (!xcb_ewmh_get_active_window_reply(&c->ewmh, cookie, &active, nullptr)) return 0;
  return active;
}

// The client window the window manager stacks: the window itself when it
// is one, else the nearest ancestor that is (or sits right under the root).
WindowHandle X11DesktopLayer::ancestor_root(WindowHandle w) {
  if (w == kDesktopWindow) return kDesktopWindow;
  XConnection* c = x();
  if (!c) return 0;
  if (w == kIconView || w == kWorkerW || w == c->root) return c->root;
  if (!fits_x_id(w)) return 0;
  auto current = static_cast<xcb_window_t>(w);
  // Deeper nesting than this is no toolkit's: the window is taken as is.
  for (int depth = 0; depth < kMaxTreeDepth; ++depth) {
    // Both asked before either answer is awaited: one round trip a level.
    const auto tree_cookie =
        asked<xcb_query_tree_cookie_t>(*c, Ask::tree, current, [&] { return xcb_query_tree(c->c, current); });
    const auto state_cookie = ask_icccm_state(*c, current);
    Freed<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c->c, tree_cookie, nullptr)};
    const bool managed = icccm_state(*c, state_cookie).has_value();
    if (!tree) return depth == 0 ? 0 : current;
    if (tree->parent == c->root || tree->parent == XCB_WINDOW_NONE || managed) return current;
    current = tree->parent;
  }
  return current;
}

WindowHandle X11DesktopLayer::window_above(WindowHandle w) {
  XConnection* c = x();
  if (!c) return 0;
  if (w == kIconView || w == kWorkerW) w = c->root;
  if (!fits_x_id(w)) return 0;
  const auto xw = static_cast<xcb_window_t>(w);
  // A window the manager does not list (override-redirect, or no manager
  // at all) is found among the root's children.
  for (bool managed : {true, false}) {
    if (auto above = next_above(stacking_bottom_up(*c, managed), xw, c->root)) return *above;
  }
  return 0;
}

// The same walk with one read of the stacking order.
std::vector<WindowHandle> X11DesktopLayer::windows_above(WindowHandle w, std::size_t limit) {
  XConnection* c = x();
  if (!c) return {};
  if (w == kIconView || w == kWorkerW) w = c->root;
  if (!fits_x_id(w)) return {};
  const auto xw = static_cast<xcb_window_t>(w);
  for (bool managed : {true, false}) {
    if (auto above = windows_above_in(stacking_bottom_up(*c, managed), xw, c->root, limit))
      return std::vector<WindowHandle>(above->begin(), above->end());
  }
  return {};
}

bool X11DesktopLayer::is_root(WindowHandle w) {
  XConnection* c = x();
  return c && w == c->root;
}

bool X11DesktopLayer::in_below_layer(WindowHandle w) {
  std::lock_guard lock(below_mutex_);
  return below_.count(w) != 0;
}

}  // namespace platform::linux_x11
