/*
 * Simulates a Windows desktop in memory: a tree of windows with styles, z-order and rectangles,
 * along with hotkeys, the cursor, DPI awareness and the wallpaper. As a rule, a call that mirrors
 * a system call takes the lock through Scope, logs itself, takes a scripted failure if one is due,
 * and only then looks up its window and acts. Test controls and plain reads skip the log and the
 * failures. Rectangles are stored in physical screen pixels and converted for threads that are
 * unaware of DPI. Hooks and after-call actions are gathered in Pending and run once the mutex is
 * free, so they may call back in.
 */
#include "platform/sim/sim_desktop_layer.hpp"

#include <algorithm>
#include <atomic>
#include <limits>
#include <utility>

#include "base/fatal.hpp"
#include "platform/virtual_desktop/virtual_desktop.hpp"

namespace platform::sim {
namespace {

// These are Windows error codes; system_error_text below has the text for each of the three.
constexpr int kInvalidHandle = 1400;
constexpr int kInvalidParameter = 87;
constexpr int kHotkeyTaken = 1409;

// The caption style is the border and dialog-frame bits together, so a test for it must compare
// the full mask; a nonzero result alone could mean a plain border.
constexpr std::uint64_t kStyleCaption = 0x00C00000;
constexpr std::uint64_t kStyleBorder = 0x00800000;
constexpr std::uint64_t kStyleDialogFrame = 0x00400000;
constexpr std::uint64_t kStyleThickFrame = 0x00040000;
constexpr std::uint64_t kStyleClipSiblings = 0x04000000;
constexpr std::uint64_t kStyleClipChildren = 0x02000000;
constexpr std::uint32_t kPosHideWindow = 0x0080;

// Explorer's own windows, and the style the shell gives the tank window.
constexpr std::uint64_t kShellPopupStyle = kStylePopup | kStyleVisible | kStyleClipSiblings | kStyleClipChildren;
constexpr std::uint64_t kShellChildStyle = kStyleChild | kStyleVisible | kStyleClipSiblings | kStyleClipChildren;
constexpr std::uint64_t kOwnStyle = kStylePopup | kStyleClipSiblings;
constexpr std::uint64_t kOwnExStyle = 0x000C0088;  // layered, app window, tool window, topmost

// How far the client area lies inside each edge of the window rectangle.
struct Insets {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The non-client frame a style draws around the client area at 96 DPI.
Insets frame_insets(std::uint64_t style) {
  // The order matters: a captioned window also carries the border and dialog-frame bits and would
  // otherwise get the thin frame of one of those.
  if ((style & kStyleCaption) == kStyleCaption) return {8, 31, 8, 8};
  if (style & kStyleThickFrame) return {8, 8, 8, 8};
  if (style & kStyleDialogFrame) return {3, 3, 3, 3};
  if (style & kStyleBorder) return {1, 1, 1, 1};
  return {};
}

// Callers add in 64 bits and saturate here, since an overflowing 32-bit sum would be undefined
// behaviour.
std::int32_t clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// v * numerator / denominator, rounded half away from zero, as MulDiv does.
std::int32_t mul_div(std::int32_t v, std::int64_t numerator, std::int64_t denominator) {
  // With 100 * 96 / 144 the sum is (9600 + 72) / 144 = 67, and -100 gives -67; handling the sign
  // apart keeps both sides symmetric.
  const std::int64_t n = std::int64_t{v} * numerator;
  const std::int64_t q = n >= 0 ? (n + denominator / 2) / denominator : -((-n + denominator / 2) / denominator);
  return clamp32(q);
}

ScreenRect offset(const ScreenRect& r, std::int64_t dx, std::int64_t dy) {
  return {clamp32(r.left + dx), clamp32(r.top + dy), clamp32(r.right + dx), clamp32(r.bottom + dy)};
}

// The smallest rectangle around all monitors. It starts from the first monitor rather than from
// zero, so a layout that lies away from the origin is not stretched to reach it; no monitors give
// an empty rectangle.
ScreenRect bounds_of(const std::vector<MonitorAreas>& monitors) {
  if (monitors.empty()) return {};
  ScreenRect b = monitors.front().full;
  for (const MonitorAreas& m : monitors) {
    b.left = std::min(b.left, m.full.left);
    b.top = std::min(b.top, m.full.top);
    b.right = std::max(b.right, m.full.right);
    b.bottom = std::max(b.bottom, m.full.bottom);
  }
  return b;
}

// Each offset is frame edge minus window edge. A frame 7 pixels inside on the left and right gives
// 7 and -7, and adding the offsets to a moved window yields the moved frame.
ScreenRect frame_offsets_of(const ScreenRect& frame, const ScreenRect& rect) {
  return {clamp32(std::int64_t{frame.left} - rect.left), clamp32(std::int64_t{frame.top} - rect.top),
          clamp32(std::int64_t{frame.right} - rect.right), clamp32(std::int64_t{frame.bottom} - rect.bottom)};
}

// Numbers start at 1 and are not reused within the process; the atomic lets layers be created on
// several threads.
std::uint64_t next_serial() {
  static std::atomic<std::uint64_t> serial{0};
  return ++serial;
}

// An empty text asks for the system's wording of the code, so a scripted failure needs to name
// only the number.
OsError os_error(int code, std::string text = {}) {
  return OsError{code, text.empty() ? system_error_text(code) : std::move(text)};
}

}  // namespace

// Codes outside this list still get a readable text that contains the number.
std::string system_error_text(int code) {
  switch (code) {
    case 0:
      return "The operation completed successfully.";
    case 5:
      return "Access is denied.";
    case 6:
      return "The handle is invalid.";
    case 8:
      return "Not enough memory resources are available to process this command.";
    case 87:
      return "The parameter is incorrect.";
    case 1400:
      return "Invalid window handle.";
    case 1409:
      return "Hot key is already registered.";
    case 1460:
      return "This operation returned because the timeout period expired.";
    default:
      return "Unknown error (" + std::to_string(code) + ").";
  }
}

// One window's record. Its place in the z-order is not here but in the parent's child list, so a
// change of parent has to update both.
struct SimDesktopLayer::Win {
  WindowHandle handle = 0;
  std::string class_name;
  std::uint32_t process = 0;
  WindowHandle parent = 0;  // root_ for a top-level window
  ScreenRect rect;          // physical screen pixels
  ScreenRect normal;        // the restored rectangle, physical screen pixels
  std::uint64_t style = 0;
  std::uint64_t ex_style = 0;
  bool iconic = false;
  bool zoomed = false;
  bool cloaked = false;
  // The compositor's frame as edge offsets from `rect`, so it follows the window.
  std::optional<ScreenRect> frame_offsets;
  // The blending a layered window was given; none: never set.
  std::optional<LayeredAttributes> layered;
  // Set for windows adopted from the outside source, whose rectangle and visibility known
  // refreshes on each lookup.
  bool own = false;
  std::optional<WindowHooks> hooks;
};

// Two registrations clash on modifiers and key alone; the no-repeat bit is masked out wherever
// they are compared.
struct SimDesktopLayer::Hotkey {
  WindowHandle window = 0;  // 0: another program
  int id = 0;
  std::uint32_t modifiers = 0;
  std::uint32_t virtual_key = 0;
};

// Work to do once the mutex is released: hooks and after-call actions.
struct SimDesktopLayer::Pending {
  std::vector<std::function<void()>> actions;
  // Actions run in the order they were queued, on the thread that made the call.
  void run() {
    for (auto& a : actions) a();
  }
};

// Holds the mutex for one call and runs its pending work after releasing it.
class SimDesktopLayer::Scope {
 public:
  explicit Scope(const SimDesktopLayer& layer) : lock_(layer.mutex_) {}
  // The mutex is not recursive, so an action that calls the layer would deadlock if it ran before
  // the unlock. The caller's return value is already built by then, so an after-call action cannot
  // change what this call reports.
  ~Scope() {
    lock_.unlock();
    pending.run();
  }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
  Pending pending;

 private:
  std::unique_lock<std::mutex> lock_;
};

// Builds the desktop from the bottom up: root, Progman, the icon view inside it, then the taskbar.
// Missing monitors are replaced by the current virtual desktop layout and a DPI of 0 by 96 before
// any rectangle is derived from them.
SimDesktopLayer::SimDesktopLayer(SimDesktopConfig config)
    : config_(std::move(config)), next_handle_(0x10010), serial_(next_serial()) {
  if (config_.monitors.empty()) config_.monitors = virtual_desktop::layout();
  if (config_.dpi == 0) config_.dpi = 96;
  const ScreenRect screen = bounds_of(config_.monitors);

  // The root is stored by hand, because make_window insists on an existing parent and the root has
  // none. Its handle is the first number, 0x10010.
  auto root = std::make_unique<Win>();
  root->handle = next_handle_;
  root->class_name = "#32769";
  root->parent = 0;
  root->rect = root->normal = screen;
  root->style = kShellPopupStyle;
  root_ = root->handle;
  windows_[root_] = std::move(root);
  children_[root_];

  SimWindow progman;
  progman.class_name = "Progman";
  progman.process = kExplorerProcess;
  progman.rect = screen;
  progman.style = kShellPopupStyle;
  progman.ex_style = kExStyleToolWindow;
  // Progman has to exist before the icon view, which names it as parent.
  progman_ = make_window(progman, false);

  SimWindow icons;
  icons.class_name = "SHELLDLL_DefView";
  icons.process = kExplorerProcess;
  icons.parent = progman_;
  icons.rect = screen;
  icons.style = kShellChildStyle;
  icon_view_ = make_window(icons, false);

  const MonitorAreas* primary = virtual_desktop::primary_of(config_.monitors);
  SimWindow tray;
  tray.class_name = "Shell_TrayWnd";
  tray.process = kExplorerProcess;
  tray.style = kShellPopupStyle;
  tray.ex_style = kExStyleToolWindow | kExStyleTopmost;
  // Without a primary monitor the taskbar still exists, with an empty rectangle.
  if (primary) {
    // The taskbar fills what the work area leaves of the primary monitor's bottom.
    tray.rect = {primary->full.left, primary->work.bottom, primary->full.right, primary->full.bottom};
    // A work area that covers the whole monitor leaves no strip, so a bar of 40 pixels is used: a
    // bottom edge of 1080 gives a top of 1040.
    if (tray.rect.bottom <= tray.rect.top) tray.rect.top = tray.rect.bottom - 40;
  }
  taskbar_ = make_window(tray, false);
  foreground_ = progman_;
}

// Defined here, where Win is complete, as deleting the stored windows needs the full type.
SimDesktopLayer::~SimDesktopLayer() = default;

// ---- internals ----

SimDesktopLayer::Win* SimDesktopLayer::find(WindowHandle h) {
  auto it = windows_.find(h);
  return it == windows_.end() ? nullptr : it->second.get();
}

const SimDesktopLayer::Win* SimDesktopLayer::find(WindowHandle h) const {
  auto it = windows_.find(h);
  return it == windows_.end() ? nullptr : it->second.get();
}

// The lookup for calls that name a window. It first brings one of our own windows in line with the
// outside source, so it may adopt, move, show, hide or destroy a window before it returns; a null
// result means the window does not exist. Callers must hold the mutex and pass the pending work
// on.
SimDesktopLayer::Win* SimDesktopLayer::known(WindowHandle h, Pending& pending) {
  Win* w = find(h);
  // Windows the simulation made itself are taken as stored; only our own handles and ones not seen
  // before are looked up outside.
  if (h == 0 || !own_.look || (w && !w->own)) return w;
  const OwnWindowLook look = own_.look(h, w == nullptr);
  // No answer is not the same as no window: the stored record stays as it is.
  if (!look.answered) return w;
  if (!look.window) {
    // The source says the window is gone, so its subtree goes too and the on_destroyed hooks are
    // queued.
    if (w) destroy_tree(h, pending);
    return nullptr;
  }
  // First sight of a window of ours: it becomes a top-level window on top of its band, with the
  // rectangle and visibility the source reports.
  if (!w) {
    SimWindow adopted;
    adopted.handle = h;
    adopted.class_name = "Marevo";
    adopted.process = kOwnProcess;
    adopted.rect = look.window->rect;
    adopted.style = kOwnStyle | (look.window->visible ? kStyleVisible : 0);
    adopted.ex_style = kOwnExStyle;
    make_window(adopted, true);
    return find(h);
  }
  if (w->rect != look.window->rect) {
    const ScreenRect old = w->rect;
    w->rect = look.window->rect;
    // The children are carried along by the move of the corner, since their rectangles are in
    // screen pixels.
    for (WindowHandle c : siblings(h)) move_tree(c, w->rect.left - old.left, w->rect.top - old.top);
    if (!w->iconic && !w->zoomed) w->normal = w->rect;
  }
  // Only the visible bit is taken from the source; style bits set through the layer survive.
  w->style = look.window->visible ? (w->style | kStyleVisible) : (w->style & ~kStyleVisible);
  return w;
}

// Windows of ours the shell has closed since the last look are destroyed.
void SimDesktopLayer::sweep_own(Pending& pending) {
  if (!own_.look) return;
  // The handles are collected first, because destroy_tree erases from the map that the loop would
  // be walking.
  std::vector<WindowHandle> own;
  for (const auto& [h, w] : windows_)
    if (w->own) own.push_back(h);
  for (WindowHandle h : own) {
    const OwnWindowLook look = own_.look(h, false);
    if (look.answered && !look.window) destroy_tree(h, pending);
  }
}

// Hands a change made here back to the outside source. Without it the next lookup through known
// could put the old rectangle or visibility back. Windows that are not ours are skipped.
void SimDesktopLayer::write_back(const Win& w) {
  if (w.own && own_.update) own_.update(w.handle, OwnWindowView{w.rect, (w.style & kStyleVisible) != 0});
}

// Must run under the lock and before the failure is taken, so a call that is scripted to fail is
// still counted and still triggers its after-call actions. Each action is copied together with the
// window it is about.
void SimDesktopLayer::log(const std::string& call, WindowHandle window, Pending& pending) {
  ++counts_[call];
  log_.push_back({call, window});
  if (auto it = after_calls_.find(call); it != after_calls_.end())
    for (const auto& action : it->second) pending.actions.push_back([action, window] { action(window); });
}

// Returns the error due for this call, if there is one. An entry with window 0 matches every
// window, and the count of each matching entry moves on whether or not its error is the one
// reported.
std::optional<OsError> SimDesktopLayer::take_failure(const std::string& call, WindowHandle window) {
  std::optional<OsError> due;
  for (auto it = failures_.begin(); it != failures_.end();) {
    SimFailure& f = it->failure;
    if (f.call != call || (f.window != 0 && f.window != window)) {
      ++it;
      continue;
    }
    ++it->seen;
    bool fires = false;
    bool done = false;
    // With nth set the entry fires once, on that matching call, and its times value plays no part.
    if (f.nth > 0) {
      fires = it->seen == f.nth;
      done = fires;
    } else {
      fires = true;
      // Positive counts run down and end the entry at zero; a negative one stays until
      // clear_failures.
      if (f.times > 0) done = --f.times == 0;
    }
    // The first entry that fires wins; later ones are used up without being seen.
    if (fires && !due) due = os_error(f.code, f.text);
    it = done ? failures_.erase(it) : it + 1;
  }
  return due;
}

// The children of `parent`, topmost first. This overload adds an empty list for a handle that has
// none, while the const one leaves the map alone.
std::vector<WindowHandle>& SimDesktopLayer::siblings(WindowHandle parent) { return children_[parent]; }

const std::vector<WindowHandle>& SimDesktopLayer::siblings(WindowHandle parent) const {
  static const std::vector<WindowHandle> none;
  auto it = children_.find(parent);
  return it == children_.end() ? none : it->second;
}

// Searches the list of the parent the window has now, so it has to come before any change of the
// parent field. An unknown handle is ignored.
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
  // With two topmost windows at the front, a normal window goes in at index 2. Child windows have
  // no such band and go straight to the front.
  if (w->parent == root_ && !(w->ex_style & kExStyleTopmost)) {
    while (at != list.end()) {
      const Win* other = find(*at);
      if (!other || !(other->ex_style & kExStyleTopmost)) break;
      ++at;
    }
  }
  list.insert(at, h);
}

// An `after` that is not among the siblings puts the window at the bottom.
void SimDesktopLayer::link_after(WindowHandle h, WindowHandle after) {
  const Win* w = find(h);
  auto& list = siblings(w->parent);
  auto at = std::find(list.begin(), list.end(), after);
  list.insert(at == list.end() ? list.end() : at + 1, h);
}

void SimDesktopLayer::link_bottom(WindowHandle h) { siblings(find(h)->parent).push_back(h); }

Point SimDesktopLayer::client_origin_of(const Win& w) const {
  // The root answers (0, 0) even when a monitor lies left of or above the origin, so positions of
  // top-level windows are plain screen coordinates.
  if (w.handle == root_) return {0, 0};
  const Insets in = frame_insets(w.style);
  return {clamp32(std::int64_t{w.rect.left} + in.left), clamp32(std::int64_t{w.rect.top} + in.top)};
}

// A captioned window at (100, 100) to (500, 400) has the client area (108, 131) to (492, 392),
// still in screen pixels.
ScreenRect SimDesktopLayer::client_screen_rect(const Win& w) const {
  const Insets in = w.handle == root_ ? Insets{} : frame_insets(w.style);
  ScreenRect c{clamp32(std::int64_t{w.rect.left} + in.left), clamp32(std::int64_t{w.rect.top} + in.top),
               clamp32(std::int64_t{w.rect.right} - in.right), clamp32(std::int64_t{w.rect.bottom} - in.bottom)};
  // A window smaller than its frame gets an empty client area instead of one with negative size.
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  return c;
}

// Shifts a window and all its descendants. The restored rectangle moves as well, so a minimized or
// maximized child comes back at the right place relative to its parent.
void SimDesktopLayer::move_tree(WindowHandle h, std::int32_t dx, std::int32_t dy) {
  Win* w = find(h);
  if (!w || (dx == 0 && dy == 0)) return;
  w->rect = offset(w->rect, dx, dy);
  w->normal = offset(w->normal, dx, dy);
  for (WindowHandle c : siblings(h)) move_tree(c, dx, dy);
}

// A window counts as visible only if every window above it, up to but not including the root, has
// the visible bit too.
bool SimDesktopLayer::visible_chain(const Win& w) const {
  for (const Win* at = &w; at && at->handle != root_; at = find(at->parent))
    if (!(at->style & kStyleVisible)) return false;
  return true;
}

// Destroys children before their parent, and the on_destroyed hooks are queued in that same order.
// The hooks run later, when the records are already gone.
void SimDesktopLayer::destroy_tree(WindowHandle h, Pending& pending) {
  // A copy, since each destroyed child removes itself from the real list.
  const std::vector<WindowHandle> kids = siblings(h);
  for (WindowHandle c : kids) destroy_tree(c, pending);
  Win* w = find(h);
  if (!w) return;
  // The hook is copied out before the record that owns it is erased.
  if (w->hooks && w->hooks->on_destroyed) pending.actions.push_back(w->hooks->on_destroyed);
  unlink(h);
  children_.erase(h);
  // The remembered handles are cleared, so the shell window, the workers and the foreground read
  // as 0 rather than as a dead handle.
  for (WindowHandle* named : {&progman_, &icon_view_, &icon_worker_, &target_worker_, &taskbar_, &foreground_})
    if (*named == h) *named = 0;
  windows_.erase(h);
}

// Creates the record, its child list and its place on top of its siblings. A given handle must be
// unused and the parent must exist; both are fatal errors, as they mean a mistake in the test's
// own setup.
WindowHandle SimDesktopLayer::make_window(SimWindow s, bool own) {
  WindowHandle h = s.handle;
  if (h == 0) {
    // Handles go up in steps of 16 and skip those taken by windows that came with a handle of
    // their own; the first after the root is 0x10020.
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
  w->rect = w->normal = s.rect;
  w->style = s.style;
  w->ex_style = s.ex_style;
  w->iconic = s.iconic;
  w->zoomed = s.zoomed;
  w->cloaked = s.cloaked;
  // Stored relative to the window, so later moves need not touch the frame.
  if (s.frame) w->frame_offsets = frame_offsets_of(*s.frame, s.rect);
  w->layered = s.layered;
  w->own = own;
  windows_[h] = std::move(w);
  children_[h];
  // link_top looks the window up, so the record must already be in the map.
  link_top(h);
  return h;
}

// Does nothing when the worker already exists or Progman is gone, so repeated requests create it
// once.
void SimDesktopLayer::spawn_worker() {
  if (target_worker_ != 0 || progman_ == 0) return;
  const ScreenRect screen = bounds_of(config_.monitors);
  SimWindow worker;
  worker.class_name = "WorkerW";
  worker.process = kExplorerProcess;
  worker.rect = screen;
  worker.style = kShellPopupStyle;
  worker.ex_style = kExStyleToolWindow;
  if (config_.layout == ExplorerLayout::IconsInProgman) {
    worker.parent = progman_;
    target_worker_ = make_window(worker, false);
    // make_window put the worker on top of the icon view; it belongs below the icons.
    unlink(target_worker_);
    link_bottom(target_worker_);
    return;
  }
  // The icons' WorkerW, then the empty one, both directly above Progman.
  icon_worker_ = make_window(worker, false);
  target_worker_ = make_window(worker, false);
  // Both workers are taken off the top and inserted by hand, as link_top would leave them above
  // all normal windows.
  unlink(icon_worker_);
  unlink(target_worker_);
  auto& top = siblings(root_);
  auto at = std::find(top.begin(), top.end(), progman_);
  // insert returns the position of the new entry, so the next insert lands in front of it: icons'
  // worker, empty worker, Progman.
  at = top.insert(at, target_worker_);
  top.insert(at, icon_worker_);
  if (Win* icons = find(icon_view_)) {
    // The icon view leaves Progman's list before its parent changes, then joins its worker.
    unlink(icon_view_);
    icons->parent = icon_worker_;
    link_top(icon_view_);
  }
}

// Kept by the thread itself, so a thread that ends takes its context along
// and a new one (even with a reused id) starts unaware; keyed by the
// layer's serial number, as layers come and go at the same addresses.
DpiContext& SimDesktopLayer::thread_context() const {
  thread_local std::map<std::uint64_t, DpiContext> contexts;
  // A thread's first use creates its entry as unaware; later uses return the same reference, which
  // set_thread_dpi_context writes through.
  return contexts.try_emplace(serial_, DpiContext::Unaware).first->second;
}

double SimDesktopLayer::thread_scale() const {
  const DpiContext context = thread_context();
  if (context != DpiContext::Unaware || config_.dpi == 96) return 1.0;
  return 96.0 / config_.dpi;
}

// At 144 DPI an unaware thread reads 150 physical pixels as 100.
std::int32_t SimDesktopLayer::to_logical(std::int32_t v) const {
  return thread_scale() == 1.0 ? v : mul_div(v, 96, config_.dpi);
}

// The other direction: 100 from an unaware thread at 144 DPI becomes 150.
std::int32_t SimDesktopLayer::to_physical(std::int32_t v) const {
  return thread_scale() == 1.0 ? v : mul_div(v, config_.dpi, 96);
}

// Each edge is rounded by itself, so the logical width can differ by one from the scaled physical
// width.
ScreenRect SimDesktopLayer::to_logical(const ScreenRect& r) const {
  return {to_logical(r.left), to_logical(r.top), to_logical(r.right), to_logical(r.bottom)};
}

Point SimDesktopLayer::to_logical(Point p) const { return {to_logical(p.x), to_logical(p.y)}; }

// ---- finding windows ----

WindowHandle SimDesktopLayer::find_window(WindowHandle parent, WindowHandle after, const std::string& class_name) {
  Scope s(*this);
  log("FindWindowExW", parent, s.pending);
  // Closed windows are removed first, so the search cannot return one of ours that is gone.
  sweep_own(s.pending);
  if (take_failure("FindWindowExW", parent)) return 0;
  const WindowHandle in = parent == 0 ? root_ : parent;
  if (!known(in, s.pending)) return 0;
  const auto& list = siblings(in);
  auto it = list.begin();
  if (after != 0) {
    it = std::find(list.begin(), list.end(), after);
    // An `after` that is not a child of this parent ends the search with nothing found.
    if (it == list.end()) return 0;
    ++it;
  }
  for (; it != list.end(); ++it) {
    const Win* w = find(*it);
    // An empty class name matches every window, so a caller can walk all children by passing the
    // last result as `after`.
    if (w && (class_name.empty() || w->class_name == class_name)) return *it;
  }
  return 0;
}

// Returns a copy in z-order, topmost first, hidden windows included.
OsResult<std::vector<WindowHandle>> SimDesktopLayer::top_level_windows() {
  Scope s(*this);
  log("EnumWindows", 0, s.pending);
  sweep_own(s.pending);
  if (auto e = take_failure("EnumWindows", 0)) return *e;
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
  if (!w) return os_error(kInvalidHandle);
  // Longer names are cut to 128 bytes.
  return w->class_name.substr(0, 128);
}

// A top-level window answers with the root, and the root itself with 0; parent_of reports
// top-level windows as 0 instead.
WindowHandle SimDesktopLayer::ancestor_parent(WindowHandle window) {
  Scope s(*this);
  log("GetAncestor", window, s.pending);
  if (take_failure("GetAncestor", window)) return 0;
  const Win* w = known(window, s.pending);
  return w ? w->parent : 0;
}

// Answers 0 once Progman has been destroyed, as destroy_tree clears the handle.
WindowHandle SimDesktopLayer::shell_window() {
  Scope s(*this);
  log("GetShellWindow", 0, s.pending);
  if (take_failure("GetShellWindow", 0)) return 0;
  return progman_;
}

WindowHandle SimDesktopLayer::foreground_window() {
  Scope s(*this);
  log("GetForegroundWindow", 0, s.pending);
  // If the foreground window is one of ours and has been closed, this clears it, and the answer is
  // 0.
  sweep_own(s.pending);
  if (take_failure("GetForegroundWindow", 0)) return 0;
  return foreground_;
}

// ---- changing windows ----

AmbiguousResult<WindowHandle> SimDesktopLayer::set_parent(WindowHandle child, WindowHandle parent) {
  Scope s(*this);
  log("SetParent", child, s.pending);
  std::optional<OsError> failure = take_failure("SetParent", child);
  // A scripted code of 0 stands for the ambiguous answer of the real call: the change goes ahead
  // and the result is 0 without an error. Any other code stops here with nothing changed.
  if (failure && failure->code != 0) return {0, *failure};
  Win* w = known(child, s.pending);
  const WindowHandle to = parent == 0 ? root_ : parent;
  Win* p = known(to, s.pending);
  if (!w || !p || w->handle == root_) return {0, os_error(kInvalidHandle)};
  // Refuses the window itself and its own descendants as the new parent; either would close a loop
  // in the tree.
  for (const Win* up = p; up; up = find(up->parent))
    if (up->handle == child) return {0, os_error(kInvalidParameter)};
  const WindowHandle previous = w->parent;
  const Win* old_parent = find(previous);
  const Point old_origin = old_parent ? client_origin_of(*old_parent) : Point{};
  const Point new_origin = client_origin_of(*p);
  // The order is fixed: unlink reads the old parent, link_top reads the new one.
  unlink(child);
  w->parent = to;
  link_top(child);
  // The window keeps its position relative to its parent's client area.
  move_tree(child, new_origin.x - old_origin.x, new_origin.y - old_origin.y);
  write_back(*w);
  // Reached only with code 0, after the move has been made.
  if (failure) return {0, *failure};
  return {previous, OsError{}};
}

// The bits come back as stored, after known has refreshed the visible bit for a window of ours.
OsResult<std::uint64_t> SimDesktopLayer::style(WindowHandle window) {
  Scope s(*this);
  log("GetWindowLongPtrW", window, s.pending);
  if (auto e = take_failure("GetWindowLongPtrW", window)) return *e;
  const Win* w = known(window, s.pending);
  if (!w) return os_error(kInvalidHandle);
  return w->style;
}

// Uses the same call name as style, so counts and scripted failures are shared between the two.
OsResult<std::uint64_t> SimDesktopLayer::ex_style(WindowHandle window) {
  Scope s(*this);
  log("GetWindowLongPtrW", window, s.pending);
  if (auto e = take_failure("GetWindowLongPtrW", window)) return *e;
  const Win* w = known(window, s.pending);
  if (!w) return os_error(kInvalidHandle);
  return w->ex_style;
}

// Replaces the whole style and returns the old one. As with set_parent, a failure of code 0 is
// reported after the change has been made. A previous style of 0 looks just the same, so callers
// have to read the style again to tell.
AmbiguousResult<std::uint64_t> SimDesktopLayer::set_style(WindowHandle window, std::uint64_t style) {
  Scope s(*this);
  log("SetWindowLongPtrW", window, s.pending);
  std::optional<OsError> failure = take_failure("SetWindowLongPtrW", window);
  if (failure && failure->code != 0) return {0, *failure};
  Win* w = known(window, s.pending);
  if (!w) return {0, os_error(kInvalidHandle)};
  const std::uint64_t previous = std::exchange(w->style, style);
  write_back(*w);
  if (failure) return {0, *failure};
  return {previous, OsError{}};
}

// Only the bits change: the window keeps its place in the z-order even if the topmost bit is
// different. Nothing is written back, as extended styles are no part of the view the source gets.
AmbiguousResult<std::uint64_t> SimDesktopLayer::set_ex_style(WindowHandle window, std::uint64_t ex_style) {
  Scope s(*this);
  log("SetWindowLongPtrW", window, s.pending);
  std::optional<OsError> failure = take_failure("SetWindowLongPtrW", window);
  if (failure && failure->code != 0) return {0, *failure};
  Win* w = known(window, s.pending);
  if (!w) return {0, os_error(kInvalidHandle)};
  const std::uint64_t previous = std::exchange(w->ex_style, ex_style);
  if (failure) return {0, *failure};
  return {previous, OsError{}};
}

// The z-order comes first, then the rectangle, then visibility, and activation last. A refused
// `insert_after` returns before the rectangle is touched. The root cannot be moved.
OsStatus SimDesktopLayer::set_window_pos(WindowHandle window, WindowHandle insert_after, std::int32_t x, std::int32_t y,
                                         std::int32_t cx, std::int32_t cy, std::uint32_t flags) {
  Scope s(*this);
  log("SetWindowPos", window, s.pending);
  if (auto e = take_failure("SetWindowPos", window)) return *e;
  Win* w = known(window, s.pending);
  if (!w || w->handle == root_) return os_error(kInvalidHandle);
  const bool top_level = w->parent == root_;

  if (!(flags & kPosNoZOrder)) {
    if (insert_after == kInsertTop) {
      unlink(window);
      link_top(window);
    } else if (insert_after == kInsertBottom) {
      // Below the normal windows there is no room for a topmost one, so the bit goes.
      if (top_level) w->ex_style &= ~kExStyleTopmost;
      unlink(window);
      link_bottom(window);
    } else if (insert_after == kInsertTopmost) {
      // The bit has to be set before link_top, which reads it to choose the band.
      if (top_level) w->ex_style |= kExStyleTopmost;
      unlink(window);
      link_top(window);
    } else if (insert_after == kInsertNoTopmost) {
      // For a window outside the topmost band this is no change at all, not even a raise.
      if (top_level && (w->ex_style & kExStyleTopmost)) {
        w->ex_style &= ~kExStyleTopmost;
        unlink(window);
        link_top(window);
      }
    } else if (insert_after != window) {
      // Looked up through known, so a window of ours that has just been closed is refused rather
      // than used as an anchor.
      const Win* after = known(insert_after, s.pending);
      if (!after) return os_error(kInvalidHandle);
      if (after->parent != w->parent) return os_error(kInvalidParameter);
      // Copies the topmost bit from the anchor; otherwise a normal window could end up in the
      // middle of the topmost band.
      if (top_level) w->ex_style = (w->ex_style & ~kExStyleTopmost) | (after->ex_style & kExStyleTopmost);
      unlink(window);
      link_after(window, insert_after);
    }
  }

  const Win* parent = find(w->parent);
  const Point origin = parent ? client_origin_of(*parent) : Point{};
  // A size or position that is to stay is taken from the stored physical rectangle, so it gets no
  // rounding from the DPI conversion.
  const std::int64_t width = (flags & kPosNoSize) ? w->rect.width() : std::int64_t{to_physical(cx)};
  const std::int64_t height = (flags & kPosNoSize) ? w->rect.height() : std::int64_t{to_physical(cy)};
  const std::int64_t left = (flags & kPosNoMove) ? w->rect.left : std::int64_t{origin.x} + to_physical(x);
  const std::int64_t top = (flags & kPosNoMove) ? w->rect.top : std::int64_t{origin.y} + to_physical(y);
  const ScreenRect old = w->rect;
  // The far edges are computed from the unclamped corner and saturate on their own.
  w->rect = {clamp32(left), clamp32(top), clamp32(left + width), clamp32(top + height)};
  for (WindowHandle c : siblings(window)) move_tree(c, w->rect.left - old.left, w->rect.top - old.top);
  // A minimized or maximized window keeps its restored rectangle untouched.
  if (!w->iconic && !w->zoomed) w->normal = w->rect;

  if (flags & kPosShowWindow) w->style |= kStyleVisible;
  if (flags & kPosHideWindow) w->style &= ~kStyleVisible;
  // Only an enabled, visible top-level window is activated. The visible bit is read after both
  // flags above have been applied, so showing and activating work in one call.
  if (!(flags & kPosNoActivate) && top_level && !(w->style & kStyleDisabled) && (w->style & kStyleVisible))
    foreground_ = window;
  write_back(*w);
  return os_ok();
}

// The result tells whether the window was visible before the call, as ShowWindow does; it says
// nothing about success. A command not listed leaves the window as it was.
bool SimDesktopLayer::show_window(WindowHandle window, int command) {
  Scope s(*this);
  log("ShowWindow", window, s.pending);
  if (take_failure("ShowWindow", window)) return false;
  Win* w = known(window, s.pending);
  if (!w || w->handle == root_) return false;
  const bool was_visible = (w->style & kStyleVisible) != 0;
  const bool top_level = w->parent == root_;
  // Puts the restored rectangle back with the children in tow, then drops both flags; a window in
  // its normal state keeps its rectangle.
  auto restore = [&] {
    if (w->iconic || w->zoomed) {
      const ScreenRect old = w->rect;
      w->rect = w->normal;
      for (WindowHandle c : siblings(window)) move_tree(c, w->rect.left - old.left, w->rect.top - old.top);
    }
    w->iconic = w->zoomed = false;
  };
  switch (command) {
    case kShowHide:
      w->style &= ~kStyleVisible;
      break;
    case 1:  // SW_SHOWNORMAL
    case kShowRestore:
      w->style |= kStyleVisible;
      restore();
      if (top_level) foreground_ = window;
      break;
    // Like a restore, but the foreground stays where it is.
    case kShowNoActivate:
      w->style |= kStyleVisible;
      restore();
      break;
    case 5:  // SW_SHOW
      w->style |= kStyleVisible;
      if (top_level) foreground_ = window;
      break;
    case 8:  // SW_SHOWNA
      w->style |= kStyleVisible;
      break;
    case 2:  // SW_SHOWMINIMIZED
    case 6:  // SW_MINIMIZE
    case 7:  // SW_SHOWMINNOACTIVE
      w->style |= kStyleVisible;
      w->iconic = true;
      w->zoomed = false;
      // Minimizing gives up the foreground without passing it to another window.
      if (foreground_ == window) foreground_ = 0;
      break;
    case 3:  // SW_MAXIMIZE
      w->style |= kStyleVisible;
      w->iconic = false;
      w->zoomed = true;
      if (top_level) foreground_ = window;
      break;
    default:
      break;
  }
  write_back(*w);
  return was_visible;
}

// The answer is the state before the call: true means the window was disabled. Unknown windows and
// scripted failures also give false.
bool SimDesktopLayer::enable_window(WindowHandle window, bool enabled) {
  Scope s(*this);
  log("EnableWindow", window, s.pending);
  if (take_failure("EnableWindow", window)) return false;
  Win* w = known(window, s.pending);
  if (!w) return false;
  const bool was_disabled = (w->style & kStyleDisabled) != 0;
  w->style = enabled ? (w->style & ~kStyleDisabled) : (w->style | kStyleDisabled);
  return was_disabled;
}

bool SimDesktopLayer::set_foreground_window(WindowHandle window) {
  Scope s(*this);
  log("SetForegroundWindow", window, s.pending);
  if (take_failure("SetForegroundWindow", window)) return false;
  const Win* w = known(window, s.pending);
  if (!w || w->handle == root_) return false;
  while (w->parent != root_) w = find(w->parent);
  // For a child the top-level window above it is activated and raised; a normal window still stays
  // below the topmost band.
  foreground_ = w->handle;
  unlink(w->handle);
  link_top(w->handle);
  return true;
}

OsStatus SimDesktopLayer::redraw_window(WindowHandle window, const std::optional<ScreenRect>& client_rect,
                                        std::uint32_t flags) {
  Scope s(*this);
  log("RedrawWindow", window, s.pending);
  if (auto e = take_failure("RedrawWindow", window)) return *e;
  if (!known(window, s.pending)) return os_error(kInvalidHandle);
  // An absent rectangle stays absent in the record, so a test can tell it from an empty one.
  std::optional<ScreenRect> physical;
  if (client_rect)
    physical = ScreenRect{to_physical(client_rect->left), to_physical(client_rect->top),
                          to_physical(client_rect->right), to_physical(client_rect->bottom)};
  redraws_.push_back({window, physical, flags});
  return os_ok();
}

// ---- reading windows ----

OsResult<ScreenRect> SimDesktopLayer::window_rect(WindowHandle window) {
  Scope s(*this);
  log("GetWindowRect", window, s.pending);
  if (auto e = take_failure("GetWindowRect", window)) return *e;
  const Win* w = known(window, s.pending);
  if (!w) return os_error(kInvalidHandle);
  // An unaware thread gets scaled pixels; rect_of gives the physical ones.
  return to_logical(w->rect);
}

OsResult<ScreenRect> SimDesktopLayer::client_rect(WindowHandle window) {
  Scope s(*this);
  log("GetClientRect", window, s.pending);
  if (auto e = take_failure("GetClientRect", window)) return *e;
  const Win* w = known(window, s.pending);
  if (!w) return os_error(kInvalidHandle);
  // Width and height are measured in physical pixels first and then scaled, so the result does not
  // depend on where the window is.
  const ScreenRect c = client_screen_rect(*w);
  return ScreenRect{0, 0, to_logical(clamp32(c.width())), to_logical(clamp32(c.height()))};
}

AmbiguousResult<Point> SimDesktopLayer::client_origin(WindowHandle window) {
  Scope s(*this);
  log("MapWindowPoints", window, s.pending);
  std::optional<OsError> failure = take_failure("MapWindowPoints", window);
  // Only a nonzero code is a failure here; code 0 falls through to the normal answer.
  if (failure && failure->code != 0) return {Point{}, *failure};
  const Win* w = known(window, s.pending);
  if (!w) return {Point{}, os_error(kInvalidHandle)};
  // A zero answer with no error still maps the points: the origin is right.
  return {to_logical(client_origin_of(*w)), OsError{}};
}

// Subtracts in physical pixels and converts back afterwards. At 144 DPI, an unaware thread's 200
// is 300 physical; less an origin of 150 that leaves 150, which is returned as 100.
OsResult<Point> SimDesktopLayer::screen_to_client(WindowHandle window, Point screen) {
  Scope s(*this);
  log("ScreenToClient", window, s.pending);
  if (auto e = take_failure("ScreenToClient", window)) return *e;
  const Win* w = known(window, s.pending);
  if (!w) return os_error(kInvalidHandle);
  const Point origin = client_origin_of(*w);
  const Point physical{to_physical(screen.x), to_physical(screen.y)};
  return to_logical(Point{clamp32(std::int64_t{physical.x} - origin.x), clamp32(std::int64_t{physical.y} - origin.y)});
}

OsResult<WindowPlacement> SimDesktopLayer::placement(WindowHandle window) {
  Scope s(*this);
  log("GetWindowPlacement", window, s.pending);
  if (auto e = take_failure("GetWindowPlacement", window)) return *e;
  const Win* w = known(window, s.pending);
  if (!w) return os_error(kInvalidHandle);
  const Win* parent = find(w->parent);
  const Point origin = parent ? client_origin_of(*parent) : Point{};
  WindowPlacement p;
  // The minimized state is tested first, so it wins if both flags are set.
  p.show_cmd = w->iconic ? 2 : (w->zoomed ? 3 : 1);
  p.min_position = {-1, -1};
  p.max_position = {-1, -1};
  // The restored rectangle is given relative to the parent's client area, the reverse of what
  // set_placement adds.
  p.normal_position = to_logical(offset(w->normal, -std::int64_t{origin.x}, -std::int64_t{origin.y}));
  return p;
}

// Stores the restored rectangle first, whatever the command, then changes state. Minimizing leaves
// the current rectangle alone, so the new one shows only after a restore.
OsStatus SimDesktopLayer::set_placement(WindowHandle window, const WindowPlacement& placement) {
  Scope s(*this);
  log("SetWindowPlacement", window, s.pending);
  if (auto e = take_failure("SetWindowPlacement", window)) return *e;
  Win* w = known(window, s.pending);
  if (!w || w->handle == root_) return os_error(kInvalidHandle);
  // 44 is the size of WINDOWPLACEMENT; a caller that did not fill in the length is turned away
  // before anything changes.
  if (placement.length != 44) return os_error(kInvalidParameter);
  const Win* parent = find(w->parent);
  const Point origin = parent ? client_origin_of(*parent) : Point{};
  const ScreenRect& n = placement.normal_position;
  w->normal = offset(ScreenRect{to_physical(n.left), to_physical(n.top), to_physical(n.right), to_physical(n.bottom)},
                     origin.x, origin.y);
  const bool top_level = w->parent == root_;
  // Sets the current rectangle and shifts the children by the distance its corner moved.
  auto place = [&](const ScreenRect& r) {
    const ScreenRect old = w->rect;
    w->rect = r;
    for (WindowHandle c : siblings(window)) move_tree(c, w->rect.left - old.left, w->rect.top - old.top);
  };
  switch (placement.show_cmd) {
    case kShowHide:
      w->style &= ~kStyleVisible;
      // A hidden window in its normal state moves at once; a minimized or maximized one waits for
      // its restore.
      if (!w->iconic && !w->zoomed) place(w->normal);
      break;
    case 2:
    case 6:
    case 7:
      w->style |= kStyleVisible;
      w->iconic = true;
      w->zoomed = false;
      break;
    case 3: {
      w->style |= kStyleVisible;
      w->iconic = false;
      w->zoomed = true;
      const MonitorAreas* primary = virtual_desktop::primary_of(config_.monitors);
      // A maximized top-level window fills the primary monitor's work area. Children, or a layout
      // without a primary, keep their rectangle.
      if (top_level && primary) place(primary->work);
      if (top_level) foreground_ = window;
      break;
    }
    default:
      w->style |= kStyleVisible;
      w->iconic = w->zoomed = false;
      place(w->normal);
      // Commands other than the two that show without activation also bring a top-level window to
      // the foreground.
      if (top_level && placement.show_cmd != kShowNoActivate && placement.show_cmd != 8) foreground_ = window;
      break;
  }
  write_back(*w);
  return os_ok();
}

// Follows the parents as well, so a visible child of a hidden window is reported as hidden.
bool SimDesktopLayer::is_visible(WindowHandle window) {
  Scope s(*this);
  log("IsWindowVisible", window, s.pending);
  if (take_failure("IsWindowVisible", window)) return false;
  const Win* w = known(window, s.pending);
  return w && visible_chain(*w);
}

bool SimDesktopLayer::is_iconic(WindowHandle window) {
  Scope s(*this);
  log("IsIconic", window, s.pending);
  if (take_failure("IsIconic", window)) return false;
  const Win* w = known(window, s.pending);
  return w && w->iconic;
}

bool SimDesktopLayer::is_zoomed(WindowHandle window) {
  Scope s(*this);
  log("IsZoomed", window, s.pending);
  if (take_failure("IsZoomed", window)) return false;
  const Win* w = known(window, s.pending);
  return w && w->zoomed;
}

// Shares its call name with frame_bounds, so a failure scripted for one can be taken by the other.
OsResult<bool> SimDesktopLayer::is_cloaked(WindowHandle window) {
  Scope s(*this);
  log("DwmGetWindowAttribute", window, s.pending);
  if (auto e = take_failure("DwmGetWindowAttribute", window)) return *e;
  const Win* w = known(window, s.pending);
  if (!w) return os_error(kInvalidHandle);
  return w->cloaked;
}

// The compositor answers in physical pixels whatever the thread's awareness.
OsResult<ScreenRect> SimDesktopLayer::frame_bounds(WindowHandle window) {
  Scope s(*this);
  log("DwmGetWindowAttribute", window, s.pending);
  if (auto e = take_failure("DwmGetWindowAttribute", window)) return *e;
  const Win* w = known(window, s.pending);
  if (!w) return os_error(kInvalidHandle);
  // Without a frame of its own, the window's rectangle is the answer.
  if (!w->frame_offsets) return w->rect;
  const ScreenRect& d = *w->frame_offsets;
  return ScreenRect{clamp32(std::int64_t{w->rect.left} + d.left), clamp32(std::int64_t{w->rect.top} + d.top),
                    clamp32(std::int64_t{w->rect.right} + d.right), clamp32(std::int64_t{w->rect.bottom} + d.bottom)};
}

// ---- messages, cursor, DPI, wallpaper ----

OsResult<std::uintptr_t> SimDesktopLayer::send_message_timeout(WindowHandle window, std::uint32_t message,
                                                               std::uintptr_t wparam, std::intptr_t lparam,
                                                               unsigned timeout_ms) {
  (void)wparam;
  (void)lparam;
  (void)timeout_ms;
  Scope s(*this);
  log("SendMessageTimeoutW", window, s.pending);
  if (auto e = take_failure("SendMessageTimeoutW", window)) return *e;
  if (!known(window, s.pending)) return os_error(kInvalidHandle);
  // The worker appears only if the message goes to Progman and the simulated Explorer is set to
  // obey. The call succeeds either way, so a caller learns the outcome only by looking for the
  // window.
  if (window == progman_ && message == kSpawnWorkerW && config_.explorer_spawns_worker) spawn_worker();
  return std::uintptr_t{0};
}

// The cursor is kept in physical pixels and scaled for an unaware thread; physical_cursor_pos
// returns it as stored.
OsResult<Point> SimDesktopLayer::cursor_pos() {
  Scope s(*this);
  log("GetCursorPos", 0, s.pending);
  if (auto e = take_failure("GetCursorPos", 0)) return *e;
  return to_logical(cursor_);
}

OsResult<Point> SimDesktopLayer::physical_cursor_pos() {
  Scope s(*this);
  log("GetPhysicalCursorPos", 0, s.pending);
  if (auto e = take_failure("GetPhysicalCursorPos", 0)) return *e;
  return cursor_;
}

// Affects the calling thread only and returns its former context, which the caller needs to put it
// back. On a failure the context is unchanged.
OsResult<DpiContext> SimDesktopLayer::set_thread_dpi_context(DpiContext context) {
  Scope s(*this);
  log("SetThreadDpiAwarenessContext", 0, s.pending);
  if (auto e = take_failure("SetThreadDpiAwarenessContext", 0)) return *e;
  return std::exchange(thread_context(), context);
}

OsResult<std::string> SimDesktopLayer::wallpaper_path() {
  Scope s(*this);
  log("SystemParametersInfoW", 0, s.pending);
  if (auto e = take_failure("SystemParametersInfoW", 0)) return *e;
  return wallpaper_;
}

// Reading and writing the wallpaper share one call name, so a scripted failure hits whichever
// comes first. The counter goes up only when a path was stored.
OsStatus SimDesktopLayer::set_wallpaper_path(const std::string& path) {
  Scope s(*this);
  log("SystemParametersInfoW", 0, s.pending);
  if (auto e = take_failure("SystemParametersInfoW", 0)) return *e;
  wallpaper_ = path;
  ++wallpaper_sets_;
  return os_ok();
}

// ---- hooks and hotkeys ----

OsStatus SimDesktopLayer::install_window_hooks(WindowHandle window, WindowHooks hooks) {
  Scope s(*this);
  log("SetWindowSubclass", window, s.pending);
  if (auto e = take_failure("SetWindowSubclass", window)) return *e;
  Win* w = known(window, s.pending);
  if (!w) return os_error(kInvalidHandle);
  // A second installation replaces the whole set; hooks from the first are not merged in.
  w->hooks = std::move(hooks);
  return os_ok();
}

// Refuses a combination that is already held, by whatever window. Window 0 is accepted without a
// lookup.
OsStatus SimDesktopLayer::register_hotkey(WindowHandle window, int id, std::uint32_t modifiers,
                                          std::uint32_t virtual_key) {
  Scope s(*this);
  log("RegisterHotKey", window, s.pending);
  if (auto e = take_failure("RegisterHotKey", window)) return *e;
  if (window != 0 && !known(window, s.pending)) return os_error(kInvalidHandle);
  for (const Hotkey& k : hotkeys_) {
    // The no-repeat bit is masked on both sides, so the same keys with and without it still clash.
    if ((k.modifiers & ~kModNoRepeat) == (modifiers & ~kModNoRepeat) && k.virtual_key == virtual_key)
      return os_error(kHotkeyTaken);
  }
  hotkeys_.push_back({window, id, modifiers, virtual_key});
  return os_ok();
}

void SimDesktopLayer::unregister_hotkey(WindowHandle window, int id) {
  Scope s(*this);
  log("UnregisterHotKey", window, s.pending);
  if (take_failure("UnregisterHotKey", window)) return;
  // Both the window and the id have to match, so the same id under another window stays
  // registered.
  std::erase_if(hotkeys_, [&](const Hotkey& k) { return k.window == window && k.id == id; });
}

// ---- test controls ----

void SimDesktopLayer::set_own_windows(OwnWindows own) {
  Scope s(*this);
  // Nothing is looked up yet; windows of ours are adopted when a call first names their handle.
  own_ = std::move(own);
}

// Added windows are not ours, so known does not ask the outside source about them once they are
// stored.
WindowHandle SimDesktopLayer::add_window(SimWindow window) {
  Scope s(*this);
  return make_window(std::move(window), false);
}

void SimDesktopLayer::destroy_window(WindowHandle window) {
  Scope s(*this);
  // The root has to survive, as top-level windows are found through it.
  if (window != root_) destroy_tree(window, s.pending);
}

// Takes physical pixels, whatever the thread's DPI awareness, and skips the log and the scripted
// failures. The children move with the corner, and the change is passed on for a window of ours.
void SimDesktopLayer::move_window(WindowHandle window, const ScreenRect& rect) {
  Scope s(*this);
  Win* w = known(window, s.pending);
  if (!w) return;
  const ScreenRect old = w->rect;
  w->rect = rect;
  for (WindowHandle c : siblings(window)) move_tree(c, rect.left - old.left, rect.top - old.top);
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
  if (Win* w = known(window, s.pending)) w->ex_style = ex_style;
}

// Changes the window's own bit only; whether it counts as visible still depends on its parents.
void SimDesktopLayer::set_visible(WindowHandle window, bool visible) {
  Scope s(*this);
  if (Win* w = known(window, s.pending)) {
    w->style = visible ? (w->style | kStyleVisible) : (w->style & ~kStyleVisible);
    write_back(*w);
  }
}

void SimDesktopLayer::set_foreground(WindowHandle window) {
  Scope s(*this);
  // The handle is not checked or raised, so a test can name any window, or 0 for none.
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

// Sets the flag alone; both rectangles, the foreground and the visible bit stay as they are.
void SimDesktopLayer::set_iconic(WindowHandle window, bool iconic) {
  Scope s(*this);
  if (Win* w = known(window, s.pending)) w->iconic = iconic;
}

void SimDesktopLayer::set_zoomed(WindowHandle window, bool zoomed) {
  Scope s(*this);
  if (Win* w = known(window, s.pending)) w->zoomed = zoomed;
}

// The frame is given in the same screen pixels as the window and stored as offsets from its
// present rectangle. Passing none makes frame_bounds fall back to the window's rectangle.
void SimDesktopLayer::set_frame(WindowHandle window, std::optional<ScreenRect> frame) {
  Scope s(*this);
  if (Win* w = known(window, s.pending))
    w->frame_offsets = frame ? std::optional<ScreenRect>(frame_offsets_of(*frame, w->rect)) : std::nullopt;
}

void SimDesktopLayer::set_system_dpi(unsigned dpi) {
  Scope s(*this);
  // A zero would divide by nothing in the conversions, so it means 96.
  config_.dpi = dpi == 0 ? 96 : dpi;
}

void SimDesktopLayer::set_explorer_spawns_worker(bool spawns) {
  Scope s(*this);
  config_.explorer_spawns_worker = spawns;
}

void SimDesktopLayer::set_stored_wallpaper(std::string path) {
  Scope s(*this);
  // Stands for a change from outside, so wallpaper_sets_ does not count it.
  wallpaper_ = std::move(path);
}

void SimDesktopLayer::fail(SimFailure failure) {
  Scope s(*this);
  // Dropped here because take_failure would treat a stored zero as a count without end.
  if (failure.times == 0 && failure.nth <= 0) return;
  failures_.push_back({std::move(failure), 0});
}

void SimDesktopLayer::fail(const std::string& call, int code, std::string text, int times) {
  SimFailure f;
  f.call = call;
  f.code = code;
  f.text = std::move(text);
  f.times = times;
  // Forwards without locking, as the overload takes the mutex itself.
  fail(std::move(f));
}

void SimDesktopLayer::clear_failures() {
  Scope s(*this);
  failures_.clear();
}

// Actions add up and run in the order they were added, after each logged use of this call, failed
// ones included. They stay through clear_log and clear_failures.
void SimDesktopLayer::after_call(const std::string& call, std::function<void(WindowHandle)> action) {
  Scope s(*this);
  after_calls_[call].push_back(std::move(action));
}

// Moves the window each time the named call is made about it, up to `times` times, to act out a
// window that will not stay where it was put. A negative count does not end.
void SimDesktopLayer::shift_after(const std::string& call, WindowHandle window, std::int32_t dx, std::int32_t dy,
                                  int times) {
  // The action is copied for each run, so the counter is shared between the copies; a plain
  // captured number would start afresh each time.
  auto left = std::make_shared<int>(times);
  after_call(call, [this, window, dx, dy, left](WindowHandle about) {
    if (about != window || *left == 0) return;
    --*left;
    // The mutex is free while actions run, so these public methods can take it again.
    std::optional<ScreenRect> at = rect_of(window);
    if (at) move_window(window, offset(*at, dx, dy));
  });
}

// Returns whether a hook answered the key. The hook runs as the Scope ends, so it has finished by
// the time the caller gets the result.
bool SimDesktopLayer::press_hotkey(std::uint32_t modifiers, std::uint32_t virtual_key, bool repeat) {
  Scope s(*this);
  sweep_own(s.pending);
  for (const Hotkey& k : hotkeys_) {
    if ((k.modifiers & ~kModNoRepeat) != (modifiers & ~kModNoRepeat) || k.virtual_key != virtual_key) continue;
    // A held key does not fire again for a registration that asked for no repeats.
    if (repeat && (k.modifiers & kModNoRepeat)) return false;
    // A key claimed for another program has window 0, which finds no record, so the press is not
    // ours.
    const Win* w = find(k.window);
    if (!w || !w->hooks || !w->hooks->on_hotkey) return false;
    s.pending.actions.push_back(w->hooks->on_hotkey);
    return true;
  }
  return false;
}

// Plays another program holding the key: a later register_hotkey for the same combination fails
// with the error for a key already taken.
void SimDesktopLayer::claim_hotkey(std::uint32_t modifiers, std::uint32_t virtual_key) {
  Scope s(*this);
  hotkeys_.push_back({0, 0, modifiers, virtual_key});
}

void SimDesktopLayer::fire_display_change() {
  Scope s(*this);
  sweep_own(s.pending);
  // The hooks are queued and not called here, so one that creates or destroys windows cannot
  // disturb this loop.
  for (const auto& [h, w] : windows_)
    if (w->hooks && w->hooks->on_display_change) s.pending.actions.push_back(w->hooks->on_display_change);
}

// ---- reads ----

WindowHandle SimDesktopLayer::desktop_root() {
  Scope s(*this);
  return root_;
}

WindowHandle SimDesktopLayer::progman() {
  Scope s(*this);
  return progman_;
}

WindowHandle SimDesktopLayer::icon_view() {
  Scope s(*this);
  return icon_view_;
}

// 0 until a worker has been spawned, and it stays 0 in the layout that keeps the icons in Progman.
WindowHandle SimDesktopLayer::icon_worker() {
  Scope s(*this);
  return icon_worker_;
}

WindowHandle SimDesktopLayer::target_worker() {
  Scope s(*this);
  return target_worker_;
}

WindowHandle SimDesktopLayer::taskbar() {
  Scope s(*this);
  return taskbar_;
}

// Like is_window, but without a log entry or a scripted failure; it still brings a window of ours
// up to date.
bool SimDesktopLayer::exists(WindowHandle window) {
  Scope s(*this);
  return known(window, s.pending) != nullptr;
}

// Gives 0 for a top-level window as well as for an unknown one.
WindowHandle SimDesktopLayer::parent_of(WindowHandle window) {
  Scope s(*this);
  const Win* w = known(window, s.pending);
  return !w || w->parent == root_ ? 0 : w->parent;
}

// A copy in z-order, topmost first; 0 asks for the top-level windows.
std::vector<WindowHandle> SimDesktopLayer::children_of(WindowHandle parent) {
  Scope s(*this);
  sweep_own(s.pending);
  return siblings(parent == 0 ? root_ : parent);
}

std::uint64_t SimDesktopLayer::style_of(WindowHandle window) {
  Scope s(*this);
  const Win* w = known(window, s.pending);
  return w ? w->style : 0;
}

std::uint64_t SimDesktopLayer::ex_style_of(WindowHandle window) {
  Scope s(*this);
  const Win* w = known(window, s.pending);
  return w ? w->ex_style : 0;
}

// Physical pixels for every thread, so a test need not change its DPI context to check a position.
std::optional<ScreenRect> SimDesktopLayer::rect_of(WindowHandle window) {
  Scope s(*this);
  const Win* w = known(window, s.pending);
  if (!w) return std::nullopt;
  return w->rect;
}

// In physical screen coordinates, unlike client_rect, whose corner is (0, 0).
std::optional<ScreenRect> SimDesktopLayer::client_rect_of(WindowHandle window) {
  Scope s(*this);
  const Win* w = known(window, s.pending);
  if (!w) return std::nullopt;
  return client_screen_rect(*w);
}

bool SimDesktopLayer::visible_of(WindowHandle window) {
  Scope s(*this);
  const Win* w = known(window, s.pending);
  return w && visible_chain(*w);
}

// Reads only the window's own bit; a disabled parent makes no difference, and an unknown window
// counts as not enabled.
bool SimDesktopLayer::enabled_of(WindowHandle window) {
  Scope s(*this);
  const Win* w = known(window, s.pending);
  return w && !(w->style & kStyleDisabled);
}

bool SimDesktopLayer::topmost_of(WindowHandle window) {
  Scope s(*this);
  const Win* w = known(window, s.pending);
  return w && (w->ex_style & kExStyleTopmost);
}

bool SimDesktopLayer::iconic_of(WindowHandle window) {
  Scope s(*this);
  const Win* w = known(window, s.pending);
  return w && w->iconic;
}

bool SimDesktopLayer::zoomed_of(WindowHandle window) {
  Scope s(*this);
  const Win* w = known(window, s.pending);
  return w && w->zoomed;
}

// The same values as placement, with the restored rectangle left in physical pixels.
std::optional<WindowPlacement> SimDesktopLayer::placement_of(WindowHandle window) {
  Scope s(*this);
  const Win* w = known(window, s.pending);
  if (!w) return std::nullopt;
  WindowPlacement p;
  p.show_cmd = w->iconic ? 2 : (w->zoomed ? 3 : 1);
  p.min_position = {-1, -1};
  p.max_position = {-1, -1};
  const Win* parent = find(w->parent);
  const Point origin = parent ? client_origin_of(*parent) : Point{};
  p.normal_position = offset(w->normal, -std::int64_t{origin.x}, -std::int64_t{origin.y});
  return p;
}

WindowHandle SimDesktopLayer::foreground() {
  Scope s(*this);
  sweep_own(s.pending);
  return foreground_;
}

bool SimDesktopLayer::hooks_installed(WindowHandle window) {
  Scope s(*this);
  const Win* w = known(window, s.pending);
  return w && w->hooks.has_value();
}

// No value means the combination is free; 0 means another program holds it.
std::optional<WindowHandle> SimDesktopLayer::hotkey_owner(std::uint32_t modifiers, std::uint32_t virtual_key) {
  Scope s(*this);
  sweep_own(s.pending);
  for (const Hotkey& k : hotkeys_)
    if ((k.modifiers & ~kModNoRepeat) == (modifiers & ~kModNoRepeat) && k.virtual_key == virtual_key) return k.window;
  return std::nullopt;
}

std::string SimDesktopLayer::stored_wallpaper() {
  Scope s(*this);
  return wallpaper_;
}

int SimDesktopLayer::wallpaper_sets() {
  Scope s(*this);
  return wallpaper_sets_;
}

std::vector<SimRedraw> SimDesktopLayer::redraws() {
  Scope s(*this);
  return redraws_;
}

// Answers for the thread that asks, as each thread has its own context.
DpiContext SimDesktopLayer::thread_dpi_context() {
  Scope s(*this);
  return thread_context();
}

int SimDesktopLayer::calls(const std::string& call) {
  Scope s(*this);
  auto it = counts_.find(call);
  return it == counts_.end() ? 0 : it->second;
}

std::vector<SimCall> SimDesktopLayer::call_log() {
  Scope s(*this);
  return log_;
}

void SimDesktopLayer::clear_log() {
  Scope s(*this);
  // Empties only what has been recorded, so a test can count afresh while its windows and scripted
  // failures stay in place.
  log_.clear();
  counts_.clear();
  redraws_.clear();
}

// ---- what lies over a window ----

WindowHandle SimDesktopLayer::ancestor_root(WindowHandle window) {
  Scope s(*this);
  log("GetAncestor", window, s.pending);
  if (take_failure("GetAncestor", window)) return 0;
  const Win* w = known(window, s.pending);
  // The root is its own topmost ancestor; an unknown window gives 0.
  if (!w || w->handle == root_) return w ? w->handle : 0;
  while (w->parent != root_) {
    const Win* parent = find(w->parent);
    if (!parent) return 0;
    w = parent;
  }
  return w->handle;
}

// The next sibling up in the z-order, or 0 for the topmost. Closed windows of ours are swept
// first, so they do not turn up as neighbours.
WindowHandle SimDesktopLayer::window_above(WindowHandle window) {
  Scope s(*this);
  log("GetWindow", window, s.pending);
  sweep_own(s.pending);
  if (take_failure("GetWindow", window)) return 0;
  const Win* w = known(window, s.pending);
  if (!w || w->handle == root_) return 0;
  const auto& list = siblings(w->parent);
  auto at = std::find(list.begin(), list.end(), window);
  return at == list.end() || at == list.begin() ? 0 : *(at - 1);
}

OsResult<std::uint32_t> SimDesktopLayer::window_process(WindowHandle window) {
  Scope s(*this);
  log("GetWindowThreadProcessId", window, s.pending);
  if (auto e = take_failure("GetWindowThreadProcessId", window)) return *e;
  const Win* w = known(window, s.pending);
  if (!w) return os_error(kInvalidHandle);
  return w->process;
}

// As on Windows, only a layered window whose blending was set can be read.
OsResult<LayeredAttributes> SimDesktopLayer::layered_attributes(WindowHandle window) {
  Scope s(*this);
  log("GetLayeredWindowAttributes", window, s.pending);
  if (auto e = take_failure("GetLayeredWindowAttributes", window)) return *e;
  const Win* w = known(window, s.pending);
  if (!w) return os_error(kInvalidHandle);
  // Both the layered style and stored blending are needed; missing either one gives the
  // invalid-parameter error, not the invalid-handle one.
  if (!(w->ex_style & kExStyleLayered) || !w->layered) return os_error(kInvalidParameter);
  return *w->layered;
}

// The monitor with the largest share of the rectangle; when none has any,
// the one closest to it.
OsResult<MonitorAreas> SimDesktopLayer::monitor_nearest(const ScreenRect& rect) {
  Scope s(*this);
  log("MonitorFromRect", 0, s.pending);
  if (auto e = take_failure("MonitorFromRect", 0)) return *e;
  // Two system calls are played here, each with its own log entry and its own chance to fail; a
  // failure of the first leaves the second unlogged.
  log("GetMonitorInfoW", 0, s.pending);
  if (auto e = take_failure("GetMonitorInfoW", 0)) return *e;
  if (config_.monitors.empty()) return os_error(kInvalidParameter);
  // The shared area in 64 bits. Both sides must be positive, as two negative ones would multiply
  // to a false overlap.
  auto overlap = [&](const ScreenRect& m) {
    const std::int64_t w = std::int64_t{std::min(m.right, rect.right)} - std::max(m.left, rect.left);
    const std::int64_t h = std::int64_t{std::min(m.bottom, rect.bottom)} - std::max(m.top, rect.top);
    return w > 0 && h > 0 ? w * h : 0;
  };
  // The squared distance between the edges, which orders monitors the same way as the distance
  // itself without a square root.
  auto gap = [&](const ScreenRect& m) {
    const std::int64_t dx =
        std::max<std::int64_t>({0, std::int64_t{m.left} - rect.right, std::int64_t{rect.left} - m.right});
    const std::int64_t dy =
        std::max<std::int64_t>({0, std::int64_t{m.top} - rect.bottom, std::int64_t{rect.top} - m.bottom});
    return dx * dx + dy * dy;
  };
  const MonitorAreas* best = &config_.monitors.front();
  for (const MonitorAreas& m : config_.monitors) {
    const std::int64_t a = overlap(m.full), b = overlap(best->full);
    // A rectangle from x 1800 to 2100, 100 high, on two monitors that meet at 1920 shares 12000
    // with the left and 18000 with the right, so the right one wins. Distance counts only when
    // neither overlaps, and on a tie the earlier monitor stays.
    if (a > b || (a == b && a == 0 && gap(m.full) < gap(best->full))) best = &m;
  }
  return *best;
}

// The same number that adopted windows carry, so window_process can be compared with it to
// recognise our own.
std::uint32_t SimDesktopLayer::current_process() { return kOwnProcess; }

void SimDesktopLayer::set_layered_attributes(WindowHandle window, std::optional<LayeredAttributes> attributes) {
  Scope s(*this);
  // Changes the stored record only and ignores a handle that has none; passing no attributes makes
  // layered_attributes fail again.
  if (Win* w = find(window)) w->layered = attributes;
}

}  // namespace platform::sim
