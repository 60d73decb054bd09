// Explorer's windows on the simulated desktop: the desktop as it starts,
// and the WorkerW that message 0x052C makes in either layout.
#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

#include "platform/sim/sim_desktop_internal.hpp"
#include "platform/virtual_desktop/virtual_desktop.hpp"

namespace platform::sim {
namespace {

// Builds the desktop in the constructor and rearranges it once in spawn_worker. The constructor
// fills in the root by hand, then uses make_window for the rest, parents before children. Both
// size their full-screen windows with bounds_of, the smallest rectangle around all monitors, which
// can start at negative coordinates. A window's place is recorded twice, in its `parent` field and
// in its parent's child list, so moving one means updating both.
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

std::uint64_t next_serial() {
  static std::atomic<std::uint64_t> serial{0};
  return ++serial;
}

}  // namespace

SimDesktopLayer::SimDesktopLayer(SimDesktopConfig config)
    : config_(std::move(config)), next_handle_(0x10010), serial_(next_serial()) {
  if (config_.monitors.empty()) config_.monitors = virtual_desktop::layout();
  // The scaling helpers divide by the DPI, so a zero must not survive construction.
  if (config_.dpi == 0) config_.dpi = 96;
  const ScreenRect screen = bounds_of(config_.monitors);

  auto root = std::make_unique<Win>();
  root->handle = next_handle_;
  root->class_name = "#32769";
  root->parent = 0;
  root->rect = root->normal = screen;
  root->style = kShellPopupStyle;
  root_ = root->handle;
  windows_[root_] = std::move(root);
  // The bare lookup has an effect: it creates the root's empty child list.
  children_[root_];

  SimWindow progman;
  progman.class_name = "Progman";
  progman.process = kExplorerProcess;
  progman.rect = screen;
  progman.style = kShellPopupStyle;
  progman.ex_style = kExStyleToolWindow;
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
  if (primary) {
    // The taskbar fills what the work area leaves of the primary monitor's bottom.
    tray.rect = {primary->full.left, primary->work.bottom, primary->full.right, primary->full.bottom};
    // With a full bottom of 1080 and a work bottom of 1040 the bar spans 1040 to 1080; if the work
    // area reaches 1080, the height would be zero, so 40 pixels are used.
    if (tray.rect.bottom <= tray.rect.top) tray.rect.top = tray.rect.bottom - 40;
  }
  taskbar_ = make_window(tray, false);
  foreground_ = progman_;
}

SimDesktopLayer::~SimDesktopLayer() = default;

void SimDesktopLayer::spawn_worker() {
  // A set target_worker_ marks the rearrangement as done, so repeated requests add no further
  // WorkerW.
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
    unlink(target_worker_);
    // Lists run top first, so the bottom place keeps the icon view above the empty WorkerW.
    link_bottom(target_worker_);
    return;
  }
  // The icons' WorkerW, then the empty one, both directly above Progman.
  icon_worker_ = make_window(worker, false);
  target_worker_ = make_window(worker, false);
  unlink(icon_worker_);
  unlink(target_worker_);
  auto& top = siblings(root_);
  auto at = std::find(top.begin(), top.end(), progman_);
  // Inserting can invalidate iterators, so the returned one is used next. From [A, Progman] this
  // gives [A, target, Progman], then [A, icons, target, Progman].
  at = top.insert(at, target_worker_);
  top.insert(at, icon_worker_);
  if (Win* icons = find(icon_view_)) {
    // Unlinking comes before the parent changes and linking after it, so the view leaves Progman's
    // list and enters the WorkerW's.
    unlink(icon_view_);
    icons->parent = icon_worker_;
    link_top(icon_view_);
  }
}

}  // namespace platform::sim
