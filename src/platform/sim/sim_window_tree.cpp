// The simulated desktop's window tree: looking windows up (this program's
// in the shell first), the z-order among siblings, frames and client
// areas, moving, creating and destroying windows with their children.
#include <algorithm>
#include <memory>
#include <utility>

#include "base/fatal.hpp"
#include "platform/sim/sim_desktop_internal.hpp"

namespace platform::sim {
namespace {

// This is the border bit and the dialog frame bit together, 0x00800000 | 0x00400000.
constexpr std::uint64_t kStyleCaption = 0x00C00000;
constexpr std::uint64_t kStyleBorder = 0x00800000;
constexpr std::uint64_t kStyleDialogFrame = 0x00400000;
constexpr std::uint64_t kStyleThickFrame = 0x00040000;

struct Insets {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The non-client frame a style draws around the client area at 96 DPI.
Insets frame_insets(std::uint64_t style) {
  // The caption is tested first and for both bits, since either bit alone means a thinner frame.
  // Testing the single bits earlier would give captioned windows an inset of 3 or 1 in place of 31
  // at the top.
  if ((style & kStyleCaption) == kStyleCaption) return {8, 31, 8, 8};
  if (style & kStyleThickFrame) return {8, 8, 8, 8};
  if (style & kStyleDialogFrame) return {3, 3, 3, 3};
  if (style & kStyleBorder) return {1, 1, 1, 1};
  return {};
}

}  // namespace

SimDesktopLayer::Win* SimDesktopLayer::find(WindowHandle h) {
  auto it = windows_.find(h);
  return it == windows_.end() ? nullptr : it->second.get();
}

const SimDesktopLayer::Win* SimDesktopLayer::find(WindowHandle h) const {
  auto it = windows_.find(h);
  return it == windows_.end() ? nullptr : it->second.get();
}

// Finds a window and brings one of this program's up to date with the shell, which may adopt, move
// or destroy it. References into the window map or the sibling lists should be taken after this
// call, not before.
SimDesktopLayer::Win* SimDesktopLayer::known(WindowHandle h, Pending& pending) {
  Win* w = find(h);
  // Windows of other programs live only in this tree, so the shell is not asked about them.
  if (h == 0 || !own_.look || (w && !w->own)) return w;
  const OwnWindowLook look = own_.look(h, w == nullptr);
  // Without an answer the tree's last state stands.
  if (!look.answered) return w;
  if (!look.window) {
    // The shell no longer has the window, so it goes with its children, and their destroy hooks
    // are queued.
    if (w) destroy_tree(h, pending);
    return nullptr;
  }
  if (!w) {
    SimWindow adopted;
    adopted.handle = h;
    adopted.class_name = "Marevo";
    adopted.process = kOwnProcess;
    adopted.rect = look.window->rect;
    adopted.style = kOwnStyle | (look.window->visible ? kStyleVisible : 0);
    adopted.ex_style = kOwnExStyle;
    // Marked as own, so that later lookups ask the shell about it again.
    make_window(adopted, true);
    return find(h);
  }
  if (w->rect != look.window->rect) {
    const ScreenRect old = w->rect;
    w->rect = look.window->rect;
    // The children have to be shifted here, because the shell's answer covers just this one
    // window.
    for (WindowHandle c : siblings(h)) move_tree(c, w->rect.left - old.left, w->rect.top - old.top);
    if (!w->iconic && !w->zoomed) w->normal = w->rect;
  }
  // Only the visible bit comes from the shell; other style bits set on the simulated window are
  // kept.
  w->style = look.window->visible ? (w->style | kStyleVisible) : (w->style & ~kStyleVisible);
  return w;
}

// Windows of ours the shell has closed since the last look are destroyed.
void SimDesktopLayer::sweep_own(Pending& pending) {
  if (!own_.look) return;
  // The handles are gathered first, because destroy_tree erases from windows_ and would break a
  // loop over it.
  std::vector<WindowHandle> own;
  for (const auto& [h, w] : windows_)
    if (w->own) own.push_back(h);
  for (WindowHandle h : own) {
    const OwnWindowLook look = own_.look(h, false);
    if (look.answered && !look.window) destroy_tree(h, pending);
  }
}

void SimDesktopLayer::write_back(const Win& w) {
  if (w.own && own_.update) own_.update(w.handle, OwnWindowView{w.rect, (w.style & kStyleVisible) != 0});
}

// Adds an empty list for a parent that has none. The const version cannot add one and returns a
// shared empty list.
std::vector<WindowHandle>& SimDesktopLayer::siblings(WindowHandle parent) { return children_[parent]; }

const std::vector<WindowHandle>& SimDesktopLayer::siblings(WindowHandle parent) const {
  static const std::vector<WindowHandle> none;
  auto it = children_.find(parent);
  return it == children_.end() ? none : it->second;
}

void SimDesktopLayer::unlink(WindowHandle h) {
  const Win* w = find(h);
  if (!w) return;
  auto& list = siblings(w->parent);
  list.erase(std::remove(list.begin(), list.end(), h), list.end());
}

// At the top of its siblings; a top-level window that is not topmost goes
// below the topmost band.
void SimDesktopLayer::link_top(WindowHandle h) {
  const Win* w = find(h);
  auto& list = siblings(w->parent);
  auto at = list.begin();
  if (w->parent == root_ && !(w->ex_style & kExStyleTopmost)) {
    // With topmost windows T1 and T2 above A, a new window N goes in third: T1, T2, N, A.
    while (at != list.end()) {
      const Win* other = find(*at);
      if (!other || !(other->ex_style & kExStyleTopmost)) break;
      ++at;
    }
  }
  list.insert(at, h);
}

void SimDesktopLayer::link_after(WindowHandle h, WindowHandle after) {
  const Win* w = find(h);
  auto& list = siblings(w->parent);
  auto at = std::find(list.begin(), list.end(), after);
  // If the window to follow is not a sibling, h goes to the bottom. It must not be in the list
  // already, or it would appear twice.
  list.insert(at == list.end() ? list.end() : at + 1, h);
}

void SimDesktopLayer::link_bottom(WindowHandle h) { siblings(find(h)->parent).push_back(h); }

Point SimDesktopLayer::client_origin_of(const Win& w) const {
  if (w.handle == root_) return {0, 0};
  const Insets in = frame_insets(w.style);
  return {clamp32(std::int64_t{w.rect.left} + in.left), clamp32(std::int64_t{w.rect.top} + in.top)};
}

ScreenRect SimDesktopLayer::client_screen_rect(const Win& w) const {
  const Insets in = w.handle == root_ ? Insets{} : frame_insets(w.style);
  ScreenRect c{clamp32(std::int64_t{w.rect.left} + in.left), clamp32(std::int64_t{w.rect.top} + in.top),
               clamp32(std::int64_t{w.rect.right} - in.right), clamp32(std::int64_t{w.rect.bottom} - in.bottom)};
  // A window smaller than its frame gets an empty client area, not a negative one. A captioned
  // window 10 wide from x = 0 would run from 8 to 2, so right becomes 8.
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  return c;
}

void SimDesktopLayer::move_tree(WindowHandle h, std::int32_t dx, std::int32_t dy) {
  Win* w = find(h);
  if (!w || (dx == 0 && dy == 0)) return;
  w->rect = offset(w->rect, dx, dy);
  // The normal rectangle moves too, so a child restored later still lands in the right place
  // within its parent.
  w->normal = offset(w->normal, dx, dy);
  for (WindowHandle c : siblings(h)) move_tree(c, dx, dy);
}

bool SimDesktopLayer::visible_chain(const Win& w) const {
  // The walk stops at the root, whose own style does not count.
  for (const Win* at = &w; at && at->handle != root_; at = find(at->parent))
    if (!(at->style & kStyleVisible)) return false;
  return true;
}

void SimDesktopLayer::destroy_tree(WindowHandle h, Pending& pending) {
  // A copy, because each child removes itself from the real list as it is destroyed.
  const std::vector<WindowHandle> kids = siblings(h);
  for (WindowHandle c : kids) destroy_tree(c, pending);
  Win* w = find(h);
  if (!w) return;
  // Children have been destroyed by now, so their hooks are queued before their parent's. The hook
  // is copied, as the window is erased below.
  if (w->hooks && w->hooks->on_destroyed) pending.actions.push_back(w->hooks->on_destroyed);
  unlink(h);
  children_.erase(h);
  // Handles remembered by role are cleared, so that shell_window and foreground_window answer 0
  // and not a dead window.
  for (WindowHandle* named : {&progman_, &icon_view_, &icon_worker_, &target_worker_, &taskbar_, &foreground_})
    if (*named == h) *named = 0;
  // Erased last, since unlink looks the window up to find its parent.
  windows_.erase(h);
}

WindowHandle SimDesktopLayer::make_window(SimWindow s, bool own) {
  WindowHandle h = s.handle;
  if (h == 0) {
    // Steps on by 16 until a handle is free, passing over those a test or the shell has already
    // used.
    do next_handle_ += 0x10;
    while (windows_.count(next_handle_));
    h = next_handle_;
  }
  if (windows_.count(h)) base::fatal("simulated desktop: window handle used twice");
  const WindowHandle parent = s.parent == 0 ? root_ : s.parent;
  if (!find(parent)) base::fatal("simulated desktop: a window's parent does not exist");
  auto w = std::make_unique<Win>();
  w->handle = h;
  w->class_name = std::move(s.class_name);
  w->process = s.process;
  w->parent = parent;
  // The normal rectangle starts equal to the given one, even for a window made minimised or
  // maximised.
  w->rect = w->normal = s.rect;
  w->style = s.style;
  w->ex_style = s.ex_style;
  w->iconic = s.iconic;
  w->zoomed = s.zoomed;
  w->cloaked = s.cloaked;
  if (s.frame) w->frame_offsets = frame_offsets_of(*s.frame, s.rect);
  w->layered = s.layered;
  w->own = own;
  windows_[h] = std::move(w);
  children_[h];
  // The window must be in windows_ before this, because link_top looks it up without testing for
  // null.
  link_top(h);
  return h;
}

}  // namespace platform::sim
